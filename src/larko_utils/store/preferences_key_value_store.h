#pragma once

#include "key_value_store.h"

#include <optional>

namespace larko {

// A key-value store in the platform's preference store (QSettings: the registry on Windows, an
// ini file on Linux), under the application's organisation and name. With a prefix the stored
// key is "<prefix>.<key>"; without one it is the key unchanged.
class PreferencesKeyValueStore : public KeyValueStore {
public:
    explicit PreferencesKeyValueStore(std::optional<QString> prefix = std::nullopt);

    const std::optional<QString>& prefix() const { return prefix_; }
    QString storedKey(const QString& key) const;

    [[nodiscard]] QCoro::Task<std::optional<QString>> getString(QString key) override;
    [[nodiscard]] QCoro::Task<> setString(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> removeValue(QString key) override;

private:
    std::optional<QString> prefix_;
};

} // namespace larko
