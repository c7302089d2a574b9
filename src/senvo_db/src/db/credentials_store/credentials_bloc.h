#pragma once

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/store/key_value_store.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace senvo {

// Reads, writes and removes the stored auth session text for the auth client. It does not look
// inside the text.
class CredentialsBloc : public larko::BlocBase {
    Q_OBJECT
public:
    static constexpr auto sessionKey = "credential_senvo_auth_session";

    explicit CredentialsBloc(larko::KeyValueStore& credentialsStore, QObject* parent = nullptr)
        : larko::BlocBase(parent)
        , store_(credentialsStore) {}

    [[nodiscard]] QCoro::Task<std::optional<QString>> readValue() {
        return store_.getString(QString::fromLatin1(sessionKey));
    }
    [[nodiscard]] QCoro::Task<> writeValue(QString text) {
        return store_.setString(QString::fromLatin1(sessionKey), std::move(text));
    }
    [[nodiscard]] QCoro::Task<> removeValue() {
        return store_.removeValue(QString::fromLatin1(sessionKey));
    }

private:
    larko::KeyValueStore& store_;
};

} // namespace senvo
