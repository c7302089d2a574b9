/*
 * Reduces a language tag to a current language code and creates the matching text object. The
 * support check and the loading both use the same reduction, so they agree on what a tag means.
 * Callers with an unchecked tag ask isSupported first, since load throws for other languages. A
 * language added to the supported list also needs its own branch in load.
 */
#include "components_localizations.h"

#include <QHash>
#include <QRegularExpression>

namespace larko::ComponentsLocalizationsDelegate {

namespace {

// Deprecated language subtags of the IANA language subtag registry and their preferred values.
const QHash<QString, QString>& deprecatedLanguageCodes() {
    // Built on first use and then shared. A code is looked up only once, so an entry must name the
    // final code, not another deprecated one.
    static const QHash<QString, QString> table{
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},
        {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"},
        {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"},
        {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"},
        {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"},
        {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
        {"kxe", "tvd"}, {"kxl", "kru"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"},
        {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"}, {"mwj", "vaj"}, {"myt", "mry"},
        {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"},
        {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
        {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"},
        {"thc", "tpo"}, {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"},
        {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"},
        {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"},
        {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return table;
}

} // namespace

QStringList supportedLanguageCodes() {
    return {QStringLiteral("de"), QStringLiteral("en")};
}

QString canonicalLanguageCode(const QString& languageTag) {
    // Cuts at the first separator, so "de_AT.UTF-8" gives "de", and "iw-IL" gives "iw" and then
    // "he". An empty tag stays empty and is unsupported.
    const qsizetype end = languageTag.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
    const QString code = languageTag.left(end < 0 ? languageTag.size() : end).trimmed().toLower();
    // A code missing from the table is its own default and comes back unchanged.
    return deprecatedLanguageCodes().value(code, code);
}

bool isSupported(const QString& languageTag) {
    return supportedLanguageCodes().contains(canonicalLanguageCode(languageTag));
}

// The caller owns the result. If a parent is given too, the result must be destroyed or released
// before the parent goes, or it would be deleted twice.
std::unique_ptr<ComponentsLocalizations> load(const QString& languageTag, QObject* parent) {
    const QString code = canonicalLanguageCode(languageTag);
    if (code == QLatin1String("en"))
        return std::make_unique<ComponentsLocalizationsEn>(parent);
    if (code == QLatin1String("de"))
        return std::make_unique<ComponentsLocalizationsDe>(parent);
    throw UnsupportedLanguageError("The component kit has no texts for the language '" +
                                   languageTag.toStdString() + "'");
}

} // namespace larko::ComponentsLocalizationsDelegate
