#include "legacy_session.h"

#include "credentials_bloc.h"
#include "larko_utils/log/log.h"

namespace senvo {

[[nodiscard]] QCoro::Task<bool> moveLegacySession(larko::KeyValueStore& credentialsStore,
                                                  larko::KeyValueStore& legacyCredentialsStore) {
    const QString legacyKey = QString::fromLatin1(legacySessionKey);
    const QString currentKey = QString::fromLatin1(CredentialsBloc::sessionKey);
    // The preference file is asked first: it is local and nearly always empty, and each question
    // to the secure store is a round of messages with the keyring that the first frame waits for.
    // The outcome is the same as asking the secure store first.
    const auto legacySession = co_await legacyCredentialsStore.getString(legacyKey);
    if (!legacySession)
        co_return false;
    if (co_await credentialsStore.getString(legacyKey))
        co_return false;
    // A session the keeper already stored is newer than anything left by an earlier version.
    if (co_await credentialsStore.getString(currentKey))
        co_return false;
    co_await credentialsStore.setString(currentKey, *legacySession);
    co_await legacyCredentialsStore.removeValue(legacyKey);
    larko::logLine(
        QStringLiteral("Moved the stored session of an earlier version to the secure store"));
    co_return true;
}

} // namespace senvo
