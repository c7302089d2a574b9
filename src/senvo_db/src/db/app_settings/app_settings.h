#pragma once

#include "larko_utils/utils/selected_value.h"
#include "models/logical_key.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace senvo {

enum class AppThemeMode { system, light, dark };
enum class AppLocale { system, en, de };
enum class HomePageType { expanded, small };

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
};

// The user's settings, stored as one JSON text in the preference store. Views read the fields
// through the properties (enums by their names).
class AppSettings {
    Q_GADGET
    Q_PROPERTY(QString themeMode READ themeModeName CONSTANT)
    Q_PROPERTY(QString locale READ localeName CONSTANT)
    Q_PROPERTY(QString homePageType READ homePageTypeName CONSTANT)
    Q_PROPERTY(bool floating MEMBER floating CONSTANT)
    Q_PROPERTY(bool translucent MEMBER translucent CONSTANT)
    Q_PROPERTY(QVariantList hotkeys READ hotkeyIds CONSTANT)
    Q_PROPERTY(QVariant inputDeviceId READ inputDeviceIdValue CONSTANT)
    Q_PROPERTY(bool acceptedAppTerms MEMBER acceptedAppTerms CONSTANT)

public:
    AppThemeMode themeMode = AppThemeMode::system;
    AppLocale locale = AppLocale::system;
    HomePageType homePageType = HomePageType::expanded;
    bool floating = false;
    bool translucent = true;
    std::vector<LogicalKey> hotkeys{LogicalKey{LogicalKey::metaRightId}};
    std::optional<QString> inputDeviceId;
    bool acceptedAppTerms = false;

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

private:
    QString themeModeName() const { return name(themeMode); }
    QString localeName() const { return name(locale); }
    QString homePageTypeName() const { return name(homePageType); }
    QVariantList hotkeyIds() const;
    QVariant inputDeviceIdValue() const;
};

} // namespace senvo

Q_DECLARE_METATYPE(senvo::AppSettings)
