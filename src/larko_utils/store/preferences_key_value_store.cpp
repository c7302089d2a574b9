#include "preferences_key_value_store.h"

#include <QSettings>

#include <stdexcept>

namespace larko {

namespace {

// QSettings buffers writes; sync() pushes them to the backing store and reports whether that
// worked, so a full disk or a read-only file fails the caller instead of vanishing.
void syncOrThrow(QSettings& settings, const char* operation) {
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    const char* reason =
        settings.status() == QSettings::AccessError ? "access error" : "format error";
    throw std::runtime_error(std::string("Preference store ") + operation + " failed (" + reason +
                             ") at " + settings.fileName().toStdString());
}

} // namespace

PreferencesKeyValueStore::PreferencesKeyValueStore(std::optional<QString> prefix)
    : prefix_(std::move(prefix)) {}

QString PreferencesKeyValueStore::storedKey(const QString& key) const {
    return prefix_ ? *prefix_ + QLatin1Char('.') + key : key;
}

QCoro::Task<std::optional<QString>> PreferencesKeyValueStore::getString(QString key) {
    QSettings settings;
    const QVariant value = settings.value(storedKey(key));
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> PreferencesKeyValueStore::setString(QString key, QString value) {
    QSettings settings;
    settings.setValue(storedKey(key), value);
    syncOrThrow(settings, "write");
    co_return;
}

QCoro::Task<> PreferencesKeyValueStore::removeValue(QString key) {
    QSettings settings;
    settings.remove(storedKey(key));
    syncOrThrow(settings, "remove");
    co_return;
}

} // namespace larko
