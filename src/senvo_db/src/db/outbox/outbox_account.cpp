/*
 * Stores one JSON record that pairs a session id with an account id, and gives the account back
 * only to the session it was stored for. Both functions use the same key, so remembering a new
 * pair replaces the earlier one.
 */
#include "outbox_account.h"

#include <nlohmann/json.hpp>

namespace senvo {

// The store is held by reference across the wait, so it must outlive the task; the session id is
// the coroutine's own copy.
QCoro::Task<std::optional<QString>> recallOutboxAccount(larko::KeyValueStore& store,
                                                        QString sessionId) {
    auto reading = store.getString(QString::fromLatin1(outboxAccountKey));
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored)
        co_return std::nullopt;
    // With exceptions off, a parse failure gives a discarded value that is not an object, so the
    // lookups below find nothing.
    const auto json = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    const auto text = [&json](const char* key) -> std::optional<QString> {
        // The contains check must come before json[key]: on a const value, operator[] with a
        // missing key is undefined behaviour.
        if (!json.is_object() || !json.contains(key) || !json[key].is_string())
            return std::nullopt;
        return QString::fromStdString(json[key].get<std::string>());
    };
    // A missing session_id differs from any text, even an empty one, so a damaged record is not
    // matched.
    if (text("session_id") != sessionId)
        co_return std::nullopt;
    co_return text("account_id");
}

QCoro::Task<> rememberOutboxAccount(larko::KeyValueStore& store, QString sessionId,
                                    QString accountId) {
    const nlohmann::json json = {{"session_id", sessionId.toStdString()},
                                 {"account_id", accountId.toStdString()}};
    auto writing =
        store.setString(QString::fromLatin1(outboxAccountKey), QString::fromStdString(json.dump()));
    co_await std::move(writing);
}

} // namespace senvo
