#pragma once

#include "larko_utils/store/key_value_store.h"

#include <QString>

namespace senvo {

// Raised when the platform's secure credential store cannot be reached or refuses an operation
// (no secret service, locked keyring, access denied).
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key-value store in the platform's secure credential store (Credential Manager on Windows,
// the Secret Service on Linux), through QtKeychain. The stored key is always "<prefix>.<key>";
// `service` names the application in the store. Values never fall back to a plain-text file.
class SecureKeyValueStore : public larko::KeyValueStore {
public:
    SecureKeyValueStore(QString service, QString prefix);

    const QString& prefix() const { return prefix_; }
    QString storedKey(const QString& key) const { return prefix_ + QLatin1Char('.') + key; }

    // Asks containsKey first and reads only when the key exists.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getString(QString key) override;
    [[nodiscard]] QCoro::Task<> setString(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> removeValue(QString key) override;
    [[nodiscard]] QCoro::Task<bool> containsKey(QString key);

private:
    QString service_;
    QString prefix_;
};

} // namespace senvo
