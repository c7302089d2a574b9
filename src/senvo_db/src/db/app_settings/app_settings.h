#pragma once

#include "larko_utils/utils/selected_value.h"
#include "models/logical_key.h"
#include "paste_rule.h"

#include <QLocale>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace senvo {

// Views name the values in QML as AppThemeMode.AppThemeMode.dark (Qt 6.4 scopes enums of a
// namespace twice).
namespace AppThemeModeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppThemeMode)
enum class AppThemeMode { system, light, dark };
Q_ENUM_NS(AppThemeMode)
} // namespace AppThemeModeNs
using AppThemeModeNs::AppThemeMode;

namespace AppLocaleNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppLocale)
enum class AppLocale { system, en, de };
Q_ENUM_NS(AppLocale)
} // namespace AppLocaleNs
using AppLocaleNs::AppLocale;

namespace HomePageTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(HomePageType)
enum class HomePageType { expanded, small };
Q_ENUM_NS(HomePageType)
} // namespace HomePageTypeNs
using HomePageTypeNs::HomePageType;

QString name(AppThemeMode value);
QString name(AppLocale value);
QString name(HomePageType value);

// `de` and `en` give those locales, `system` the platform's locale it is given.
QLocale toLocale(AppLocale locale, const QLocale& platformLocale);

// Raised by AppSettings::fromData for a map that breaks one of its rules.
class AppSettingsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fields to change in AppSettings::copyWith; an omitted field keeps its value. The device goes
// through a SelectedValue so that "no device" (the system default) can be chosen explicitly.
struct AppSettingsChanges {
    std::optional<AppThemeMode> themeMode = std::nullopt;
    std::optional<HomePageType> homePageType = std::nullopt;
    std::optional<bool> floating = std::nullopt;
    std::optional<bool> translucent = std::nullopt;
    std::optional<std::vector<LogicalKey>> hotkeys = std::nullopt;
    std::optional<larko::SelectedValue<std::optional<QString>>> inputDeviceId = std::nullopt;
    std::optional<bool> acceptedAppTerms = std::nullopt;
    std::optional<bool> soundCues = std::nullopt;
    std::optional<bool> pasteOnlyIntoStartWindow = std::nullopt;
    std::optional<std::vector<PasteRule>> pasteRules = std::nullopt;
};

// The user's settings, stored as one JSON text in the preference store. Views read the fields
// through the properties; changes go through AppSettingsBloc.
class AppSettings {
    Q_GADGET
    QML_VALUE_TYPE(appSettings)
    Q_PROPERTY(senvo::AppThemeModeNs::AppThemeMode themeMode MEMBER themeMode CONSTANT)
    Q_PROPERTY(senvo::AppLocaleNs::AppLocale locale MEMBER locale CONSTANT)
    Q_PROPERTY(senvo::HomePageTypeNs::HomePageType homePageType MEMBER homePageType CONSTANT)
    Q_PROPERTY(bool floating MEMBER floating CONSTANT)
    Q_PROPERTY(bool translucent MEMBER translucent CONSTANT)
    // The logical-key ids of the hotkey, in the order they were recorded.
    // Logical-key ids as numbers: views' tooling knows no list of 64-bit integers.
    Q_PROPERTY(QVariantList hotkeys READ hotkeyIdList CONSTANT)
    // Empty for the system's default microphone.
    Q_PROPERTY(QString inputDeviceId READ inputDeviceIdText CONSTANT)
    Q_PROPERTY(bool acceptedAppTerms MEMBER acceptedAppTerms CONSTANT)
    // A short sound when the microphone goes live and when the capture has ended.
    Q_PROPERTY(bool soundCues MEMBER soundCues CONSTANT)
    // A dictation's text goes only into the window that had the focus when it began.
    Q_PROPERTY(bool pasteOnlyIntoStartWindow MEMBER pasteOnlyIntoStartWindow CONSTANT)

public:
    AppThemeMode themeMode = AppThemeMode::system;
    AppLocale locale = AppLocale::system;
    HomePageType homePageType = HomePageType::expanded;
    bool floating = false;
    bool translucent = true;
    std::vector<LogicalKey> hotkeys{LogicalKey{LogicalKey::metaRightId}};
    std::optional<QString> inputDeviceId;
    bool acceptedAppTerms = false;
    // Off unless chosen; texts stored before the setting existed lack the key and read as off.
    bool soundCues = false;
    // On unless switched off; texts stored before the setting existed read as on.
    bool pasteOnlyIntoStartWindow = true;
    // The user's own paste rules, in the order they are asked, before the built-in ones. Stored
    // under a key older clients do not read; entries this client cannot read are skipped.
    std::vector<PasteRule> pasteRules;
    // How much the outbox of unsent dictations may hold; a dictation beyond goes to the backend
    // without a copy on this device. Set in the settings file only.
    qint64 outboxMaxDictations = 200;
    qint64 outboxMaxBytes = qint64(2) << 30;

    // The record in force when nothing is stored, and before the stored one is loaded.
    static const AppSettings& defaults();

    nlohmann::ordered_json toData() const;
    // Builds a record from a decoded JSON map; null gives the default record. Throws
    // AppSettingsFormatError for a rule broken (types are checked strictly).
    static AppSettings fromData(const nlohmann::ordered_json& data);
    // toData as JSON text, and fromData of a JSON text (a text that is not JSON also throws
    // AppSettingsFormatError).
    QString toJsonText() const;
    static AppSettings fromJsonText(const QString& text);

    // `locale` is always carried over.
    AppSettings copyWith(const AppSettingsChanges& changes) const;

    bool operator==(const AppSettings&) const = default;
    QString toString() const;

    QList<qint64> hotkeyIds() const;
    QVariantList hotkeyIdList() const;

private:
    QString inputDeviceIdText() const { return inputDeviceId.value_or(QString()); }
};

} // namespace senvo

Q_DECLARE_METATYPE(senvo::AppSettings)
