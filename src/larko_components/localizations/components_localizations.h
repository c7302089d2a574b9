#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <qqmlintegration.h>

#include <memory>
#include <stdexcept>

namespace larko {

// The few texts the kit shows itself, in German or English.
class ComponentsLocalizations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chosen by the App root view from its locale")
    Q_PROPERTY(QString languageCode READ languageCode CONSTANT)
    Q_PROPERTY(bool isEnglish READ isEnglish CONSTANT)
    Q_PROPERTY(QString close READ close CONSTANT)
    Q_PROPERTY(QString confirmAction READ confirmAction CONSTANT)
    Q_PROPERTY(QString deleteLabel READ deleteLabel CONSTANT)
    Q_PROPERTY(QString select READ select CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)
    Q_PROPERTY(QString done READ done CONSTANT)
    Q_PROPERTY(QString refresh READ refresh CONSTANT)
    Q_PROPERTY(QString reset READ reset CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)

public:
    virtual QString languageCode() const = 0;
    bool isEnglish() const { return languageCode() == QLatin1String("en"); }

    // Every text is chosen by whether this is the English localization; any other is German.
    QString close() const { return pick("Close", "Schließen"); }
    QString confirmAction() const { return pick("Confirm action", "Aktion bestätigen"); }
    QString deleteLabel() const { return pick("Delete", "Löschen"); }
    QString select() const { return pick("Select", "Auswählen"); }
    QString cancel() const { return pick("Cancel", "Abbrechen"); }
    QString done() const { return pick("Done", "Fertig"); }
    QString refresh() const { return pick("Refresh", "Aktualisieren"); }
    QString reset() const { return pick("Reset", "Zurücksetzen"); }
    QString back() const { return pick("Back", "Zurück"); }

protected:
    using QObject::QObject;

private:
    QString pick(const char* english, const char* german) const {
        return QString::fromUtf8(isEnglish() ? english : german);
    }
};

class ComponentsLocalizationsDe final : public ComponentsLocalizations {
    Q_OBJECT
public:
    explicit ComponentsLocalizationsDe(QObject* parent = nullptr)
        : ComponentsLocalizations(parent) {}
    QString languageCode() const override { return QStringLiteral("de"); }
};

class ComponentsLocalizationsEn final : public ComponentsLocalizations {
    Q_OBJECT
public:
    explicit ComponentsLocalizationsEn(QObject* parent = nullptr)
        : ComponentsLocalizations(parent) {}
    QString languageCode() const override { return QStringLiteral("en"); }
};

// Raised when the kit is asked for a language it does not have: a programming error, since only
// supported languages are ever chosen.
class UnsupportedLanguageError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Which languages the kit speaks, and loading them. Language tags are BCP 47 ("de", "en-US",
// "de_AT" is accepted too); only the language subtag counts.
namespace ComponentsLocalizationsDelegate {

// In order of preference: the first one is the fallback of an unsupported locale.
QStringList supportedLanguageCodes();

// The language subtag of a tag, lower case, with a deprecated code replaced by its current
// form ("iw" -> "he", "mo" -> "ro").
QString canonicalLanguageCode(const QString& languageTag);

bool isSupported(const QString& languageTag);

// Throws UnsupportedLanguageError for a language that isSupported rejects.
std::unique_ptr<ComponentsLocalizations> load(const QString& languageTag,
                                              QObject* parent = nullptr);

} // namespace ComponentsLocalizationsDelegate

} // namespace larko
