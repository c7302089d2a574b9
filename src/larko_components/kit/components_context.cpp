/*
 * Holds the brightness and language that the kit's views bind to and signals their changes. The
 * constructor loads a language at once, because the getters use cl_ without a null check. A new
 * locale replaces the kit's texts and Qt's own translator together, so both stay in one language.
 */
#include "components_context.h"
#include "kit_types.h"

#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace larko {

ComponentsContext::ComponentsContext(QObject* parent)
    : QObject(parent) {
    loadLanguage();
}

ComponentsContext::~ComponentsContext() {
    if (toolkitTranslator_)
        QCoreApplication::removeTranslator(toolkitTranslator_.get());
}

void ComponentsContext::setBrightness(Brightness brightness) {
    if (brightness_ == brightness)
        return;
    brightness_ = brightness;
    emit brightnessChanged();
}

void ComponentsContext::setLocale(const QString& locale) {
    // Setting an empty locale again returns here, so it does not pick up a changed system locale.
    if (locale_ == locale && cl_)
        return;
    locale_ = locale;
    // Loading comes before the signal so that bindings read the new texts. It frees the old text
    // object, so pointers taken from cl() earlier are no longer valid.
    loadLanguage();
    emit localeChanged();
}

QVariantMap ComponentsContext::deleteAction() const {
    return {{QStringLiteral("actionType"), int(ConfirmActionType::destructive)},
            {QStringLiteral("icon"), QStringLiteral("delete")},
            {QStringLiteral("label"), cl_->deleteLabel()}};
}

QString ComponentsContext::buildDateTimeText(const QDateTime& time, const QString& pattern) const {
    return QLocale(languageCode()).toString(time, pattern);
}

void ComponentsContext::loadLanguage() {
    // The system name has the form "de_AT". With "fr_FR", the fallback below gives "de".
    const QString requested = locale_.isEmpty() ? QLocale::system().name() : locale_;
    // An unsupported locale falls back to the first supported language, so the kit is only
    // ever asked for a language it has.
    const QString tag = ComponentsLocalizationsDelegate::isSupported(requested)
                            ? requested
                            : ComponentsLocalizationsDelegate::supportedLanguageCodes().first();
    cl_ = ComponentsLocalizationsDelegate::load(tag);

    // The toolkit's own texts (standard dialogs, text field menus) in the same language.
    if (toolkitTranslator_)
        QCoreApplication::removeTranslator(toolkitTranslator_.get());
    toolkitTranslator_ = std::make_unique<QTranslator>();
    // Looks for a file such as qt_de; if none loads, the translator is dropped and not installed.
    if (toolkitTranslator_->load(QLocale(cl_->languageCode()), QStringLiteral("qt"),
                                 QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkitTranslator_.get());
    else
        toolkitTranslator_.reset();
}

} // namespace larko
