#pragma once

#include "larko_utils/store/key_value_store.h"

#include <QCoro/QCoroTask>

namespace senvo {

// Earlier versions kept the session in the preference store under this key.
inline constexpr auto legacySessionKey = "senvo_auth_session";

// Moves a session stored by an earlier version from the preference store into the secure store,
// under the key the session keeper reads (CredentialsBloc::sessionKey), so that the user stays
// signed in. Nothing happens when the secure store already holds a session under either key.
// The legacy entry is removed only after the write succeeded. Returns whether a session moved.
[[nodiscard]] QCoro::Task<bool> moveLegacySession(larko::KeyValueStore& credentialsStore,
                                                  larko::KeyValueStore& legacyCredentialsStore);

} // namespace senvo
