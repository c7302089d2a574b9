#pragma once

#include "larko_utils/store/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace senvo {

// Which account the stored session belongs to is remembered on this machine under this key, so
// that the account's outbox is found at start-up while the backend cannot be reached. The record
// holds the latest session only.
inline constexpr auto outboxAccountKey = "account_of_session";

// The account remembered for this session; nothing for another session or an unreadable record.
[[nodiscard]] QCoro::Task<std::optional<QString>> recallOutboxAccount(larko::KeyValueStore& store,
                                                                      QString sessionId);
[[nodiscard]] QCoro::Task<> rememberOutboxAccount(larko::KeyValueStore& store, QString sessionId,
                                                  QString accountId);

} // namespace senvo
