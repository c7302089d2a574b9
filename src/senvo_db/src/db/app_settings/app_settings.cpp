/*
 * Turns the settings record into JSON text and back, and builds changed copies and a readable text
 * from it. Reading goes from fromJsonText to fromData, which hands each key to a reader that
 * checks its type strictly, supplies a fallback or throws AppSettingsFormatError. Paste rules are
 * the exception, since an unreadable rule is logged and skipped. Writing goes from toJsonText to
 * toData. Both directions share the name tables and the key strings, so a change to one side has
 * to be made on the other as well.
 */
#include "app_settings.h"

#include "larko_utils/log/log.h"

#include <algorithm>
#include <array>
#include <limits>

namespace senvo {

namespace {

using Json = nlohmann::ordered_json;

// The position of a name is the numeric value of its enumerator, so each table must keep the order
// of its enum in the header. AppThemeMode::dark is 2 and is stored as "dark"; reordering one side
// alone would change the meaning of texts already stored.
constexpr std::array themeModeNames{"system", "light", "dark"};
constexpr std::array localeNames{"system", "en", "de"};
constexpr std::array homePageTypeNames{"expanded", "small"};

// The value is used as an index without a bounds check, so a new enumerator needs its entry in the
// table at the same time.
template <typename E, std::size_t N>
QString enumName(E value, const std::array<const char*, N>& names) {
    return QString::fromLatin1(names[static_cast<std::size_t>(value)]);
}

// Because this never returns, readEnum can end on a call to it without a return statement. The key
// "locale" with the rule "is missing" gives the message: Stored settings: "locale" is missing.
[[noreturn]] void broken(const char* key, const std::string& rule) {
    throw AppSettingsFormatError(std::string("Stored settings: \"") + key + "\" " + rule);
}

// Finds the stored text in the table and turns its index into the enumerator: "small" is at index
// 1 of homePageTypeNames and gives HomePageType::small. The comparison is exact, so "Dark" is
// refused. A null counts as missing, and a missing key is an error only when the caller passes no
// fallback.
template <typename E, std::size_t N>
E readEnum(const Json& data, const char* key, const std::array<const char*, N>& names,
           std::optional<E> fallback) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) {
        if (!fallback)
            broken(key, "is missing");
        return *fallback;
    }
    if (!it->is_string())
        broken(key, "must be a text");
    const auto& text = it->template get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return static_cast<E>(i);
    broken(key, "names no known value: " + text);
}

// Only JSON true and false are accepted; 0, 1 and "true" throw instead of being converted.
bool readBool(const Json& data, const char* key, bool fallback) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        broken(key, "must be true or false");
    return it->get<bool>();
}

qint64 readPositive(const Json& data, const char* key, qint64 fallback) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return fallback;
    // An integer above the qint64 maximum is held as unsigned and turns negative in the
    // conversion, so it fails the same test: 9223372036854775808 becomes the smallest qint64. A
    // value such as 200.0 is a floating-point number in JSON and is refused too.
    if (!it->is_number_integer() || it->get<qint64>() < 1)
        broken(key, "must be a whole number of at least 1");
    return it->get<qint64>();
}

// A missing key and an empty array differ here: the first gives the default hotkey, the second an
// empty list.
std::vector<LogicalKey> readHotkeys(const Json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return AppSettings::defaults().hotkeys;
    if (!it->is_array())
        broken(key, "must be an array of integers");
    std::vector<LogicalKey> keys;
    for (const auto& item : *it) {
        // is_number_integer rejects 3.0 and true, which a plain get<> would convert.
        if (!item.is_number_integer())
            broken(key, "must be an array of integers");
        // The parser holds non-negative integers as unsigned, so only those can exceed the signed
        // range. Without this test such an id would silently wrap to a negative one.
        if (item.is_number_unsigned() &&
            item.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            broken(key, "holds a key id out of range");
        keys.push_back(LogicalKey{item.get<std::int64_t>()});
    }
    return keys;
}

// Null and a missing key both mean no value; toData writes null when no device is chosen.
std::optional<QString> readOptionalText(const Json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        broken(key, "must be a text");
    return QString::fromStdString(it->get<std::string>());
}

void skipPasteRule(const Json& entry, const QString& reason) {
    // Both texts go into one arg call, which fills the markers in a single pass. With two chained
    // calls, a "%2" inside the user's entry would be replaced by the reason.
    larko::logLine(QStringLiteral("Stored settings: skipping the paste rule %1: %2")
                       .arg(QString::fromStdString(entry.dump()), reason));
}

// Unlike the other keys, a rule that cannot be read costs only itself: the rules come from the
// user and from newer clients (which may know more profiles), and the rest of the settings must
// not fall back to the defaults over one of them. A later rule for a name already given never
// applies, and is dropped too.
std::vector<PasteRule> readPasteRules(const Json& data, const char* key) {
    std::vector<PasteRule> rules;
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return rules;
    if (!it->is_array()) {
        skipPasteRule(*it, QStringLiteral("the rules are not a list"));
        return rules;
    }
    for (const auto& entry : *it) {
        const auto application = entry.is_object() ? entry.find("application") : entry.end();
        const auto profile = entry.is_object() ? entry.find("profile") : entry.end();
        // The order of the tests matters: each iterator is compared with end before it is
        // dereferenced.
        if (!entry.is_object() || application == entry.end() || !application->is_string() ||
            profile == entry.end() || !profile->is_string()) {
            skipPasteRule(entry, QStringLiteral("not an application and a profile"));
            continue;
        }
        // Trimming comes before the test for an empty name and the search for duplicates, so "
        // Code " and "code" name the same application, and a name of blanks alone is skipped.
        const QString name = QString::fromStdString(application->get<std::string>()).trimmed();
        const auto known = pasteProfileNamed(QString::fromStdString(profile->get<std::string>()));
        if (name.isEmpty()) {
            skipPasteRule(entry, QStringLiteral("no application named"));
            continue;
        }
        if (!known) {
            skipPasteRule(entry, QStringLiteral("unknown profile"));
            continue;
        }
        // Only rules already accepted are compared. An earlier entry with an unknown profile
        // therefore does not block a later, readable rule for the same application.
        if (std::ranges::any_of(rules, [&name](const PasteRule& rule) {
                return rule.applicationName.compare(name, Qt::CaseInsensitive) == 0;
            })) {
            skipPasteRule(entry, QStringLiteral("an earlier rule names the application"));
            continue;
        }
        rules.push_back({name, *known});
    }
    return rules;
}

} // namespace

QString name(AppThemeMode value) {
    return enumName(value, themeModeNames);
}
QString name(AppLocale value) {
    return enumName(value, localeNames);
}
QString name(HomePageType value) {
    return enumName(value, homePageTypeNames);
}

QLocale toLocale(AppLocale locale, const QLocale& platformLocale) {
    switch (locale) {
    case AppLocale::de:
        return QLocale(QStringLiteral("de"));
    case AppLocale::en:
        return QLocale(QStringLiteral("en"));
    case AppLocale::system:
        break;
    }
    return platformLocale;
}

// Built once, on the first call, from the member initializers in the header. The reference stays
// valid until the program ends.
const AppSettings& AppSettings::defaults() {
    static const AppSettings value;
    return value;
}

Json AppSettings::toData() const {
    Json data;
    data["theme_mode"] = name(themeMode).toStdString();
    data["locale"] = name(locale).toStdString();
    data["home_page_type"] = name(homePageType).toStdString();
    data["floating"] = floating;
    data["translucent"] = translucent;
    // The array is created even when there are no hotkeys. If the key were left out, readHotkeys
    // would bring the default hotkey back for a user who has an empty list.
    data["hotkeys"] = Json::array();
    for (const auto& key : hotkeys)
        data["hotkeys"].push_back(key.keyId);
    data["input_device_id"] = inputDeviceId ? Json(inputDeviceId->toStdString()) : Json();
    data["accepted_app_terms"] = acceptedAppTerms;
    data["sound_cues"] = soundCues;
    data["paste_only_into_start_window"] = pasteOnlyIntoStartWindow;
    data["outbox_max_dictations"] = outboxMaxDictations;
    data["outbox_max_bytes"] = outboxMaxBytes;
    data["paste_rules"] = Json::array();
    // A braced list of pairs that each start with a string becomes a JSON object, so a rule is
    // stored as an object with the two keys that readPasteRules looks up.
    for (const auto& rule : pasteRules)
        data["paste_rules"].push_back({{"application", rule.applicationName.toStdString()},
                                       {"profile", name(rule.profile).toStdString()}});
    return data;
}

AppSettings AppSettings::fromData(const Json& data) {
    // Covers the JSON text "null" as well, which parses without error.
    if (data.is_null())
        return defaults();
    if (!data.is_object())
        throw AppSettingsFormatError("Stored settings are not a JSON object");
    AppSettings s;
    // The theme mode and the locale have no fallback, so a stored object without either of them is
    // refused as a whole; even "{}" throws.
    s.themeMode = readEnum<AppThemeMode>(data, "theme_mode", themeModeNames, std::nullopt);
    s.locale = readEnum<AppLocale>(data, "locale", localeNames, std::nullopt);
    s.homePageType =
        readEnum<HomePageType>(data, "home_page_type", homePageTypeNames, HomePageType::expanded);
    // The fallbacks written out here repeat the member initializers in the header. Change both
    // together, or a text that lacks the key will read differently from the default record.
    s.floating = readBool(data, "floating", false);
    s.translucent = readBool(data, "translucent", true);
    s.hotkeys = readHotkeys(data, "hotkeys");
    s.inputDeviceId = readOptionalText(data, "input_device_id");
    s.acceptedAppTerms = readBool(data, "accepted_app_terms", false);
    s.soundCues = readBool(data, "sound_cues", false);
    s.pasteOnlyIntoStartWindow = readBool(data, "paste_only_into_start_window", true);
    s.pasteRules = readPasteRules(data, "paste_rules");
    s.outboxMaxDictations =
        readPositive(data, "outbox_max_dictations", defaults().outboxMaxDictations);
    s.outboxMaxBytes = readPositive(data, "outbox_max_bytes", defaults().outboxMaxBytes);
    return s;
}

QString AppSettings::toJsonText() const {
    return QString::fromStdString(toData().dump());
}

AppSettings AppSettings::fromJsonText(const QString& text) {
    Json data;
    try {
        data = Json::parse(text.toStdString());
    } catch (const Json::exception& e) {
        // Not only syntax errors: a number too large for any type also fails the parse.
        throw AppSettingsFormatError(std::string("Stored settings are not JSON: ") + e.what());
    }
    return fromData(data);
}

// Starts from a full copy, so whatever AppSettingsChanges has no field for, such as the outbox
// limits, is carried over unchanged.
AppSettings AppSettings::copyWith(const AppSettingsChanges& c) const {
    AppSettings s = *this;
    if (c.themeMode)
        s.themeMode = *c.themeMode;
    if (c.homePageType)
        s.homePageType = *c.homePageType;
    if (c.floating)
        s.floating = *c.floating;
    if (c.translucent)
        s.translucent = *c.translucent;
    if (c.hotkeys)
        s.hotkeys = *c.hotkeys;
    // There are two levels here: the outer optional says whether the device changes at all, and
    // the value inside may itself be empty, which clears the chosen device.
    if (c.inputDeviceId)
        s.inputDeviceId = c.inputDeviceId->value;
    if (c.acceptedAppTerms)
        s.acceptedAppTerms = *c.acceptedAppTerms;
    if (c.soundCues)
        s.soundCues = *c.soundCues;
    if (c.pasteOnlyIntoStartWindow)
        s.pasteOnlyIntoStartWindow = *c.pasteOnlyIntoStartWindow;
    if (c.pasteRules)
        s.pasteRules = *c.pasteRules;
    return s;
}

QString AppSettings::toString() const {
    QStringList keys;
    for (const auto& key : hotkeys)
        keys << key.toString();
    QStringList rules;
    for (const auto& rule : pasteRules)
        rules << rule.applicationName + QStringLiteral(": ") + name(rule.profile);
    // The first arg call fills %1 to %11 in one pass. Each later call fills the lowest marker
    // left, so the dictation limit lands in %12 and the byte limit in %13. A new field needs its
    // marker and its argument in matching places.
    return QStringLiteral(
               "AppSettings(themeMode: AppThemeMode.%1, locale: AppLocale.%2, homePageType: "
               "HomePageType.%3, floating: %4, translucent: %5, hotkeys: [%6], inputDeviceId: %7, "
               "acceptedAppTerms: %8, soundCues: %9, pasteOnlyIntoStartWindow: %10, "
               "pasteRules: [%11], outboxMaxDictations: %12, outboxMaxBytes: %13)")
        .arg(name(themeMode), name(locale), name(homePageType), larko::toText(floating),
             larko::toText(translucent), keys.join(QStringLiteral(", ")),
             larko::toText(inputDeviceId), larko::toText(acceptedAppTerms),
             larko::toText(soundCues), larko::toText(pasteOnlyIntoStartWindow),
             rules.join(QStringLiteral(", ")))
        .arg(outboxMaxDictations)
        .arg(outboxMaxBytes);
}

// Wraps the ids from hotkeyIds one by one, so both lists agree in order and length.
QVariantList AppSettings::hotkeyIdList() const {
    QVariantList ids;
    for (const qint64 id : hotkeyIds())
        ids << id;
    return ids;
}

QList<qint64> AppSettings::hotkeyIds() const {
    QList<qint64> ids;
    ids.reserve(static_cast<qsizetype>(hotkeys.size()));
    for (const auto& key : hotkeys)
        ids << key.keyId;
    return ids;
}

} // namespace senvo
