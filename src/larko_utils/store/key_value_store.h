#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace larko {

// A persistent store of small texts under keys. Implementations put their fixed prefix and a dot
// before every key. Failures are exceptions with an English message.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<> setString(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<> removeValue(QString key) = 0;
};

} // namespace larko
