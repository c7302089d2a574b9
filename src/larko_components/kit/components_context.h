#pragma once

#include "larko_components/localizations/components_localizations.h"
#include "larko_utils/utils/brightness.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <qqmlintegration.h>

#include <memory>

class QTranslator;

namespace larko {

// What every kit view reads from its surroundings: the brightness of the theme and the
// interface language with the kit's texts. One per QML engine; the App root view sets it from
// what the client hands it.
class ComponentsContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(
        larko::Brightness brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY brightnessChanged)
    // A BCP 47 tag, or empty for the system's locale.
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY localeChanged)
    // The language actually used: the locale's if the kit supports it, else the first supported.
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY localeChanged)
    Q_PROPERTY(larko::ComponentsLocalizations* cl READ cl NOTIFY localeChanged)

public:
    explicit ComponentsContext(QObject* parent = nullptr);
    ~ComponentsContext() override;

    Brightness brightness() const { return brightness_; }
    void setBrightness(Brightness brightness);
    bool isDark() const { return brightness_ == Brightness::dark; }

    QString locale() const { return locale_; }
    void setLocale(const QString& locale);
    QString languageCode() const { return cl_->languageCode(); }
    ComponentsLocalizations* cl() const { return cl_.get(); }

    // `dark` in the dark theme, `light` in the light one.
    Q_INVOKABLE QVariant onBrightness(const QVariant& dark, const QVariant& light) const {
        return isDark() ? dark : light;
    }

    // The confirming button of a deletion for ConfirmModal: { actionType, icon, label }.
    Q_INVOKABLE QVariantMap deleteAction() const;

    // The time in the interface language, by a date pattern such as "dd. MMMM yyyy, HH:mm".
    Q_INVOKABLE QString buildDateTimeText(const QDateTime& time, const QString& pattern) const;

signals:
    void brightnessChanged();
    void localeChanged();

private:
    void loadLanguage();

    Brightness brightness_ = Brightness::light;
    QString locale_;
    std::unique_ptr<ComponentsLocalizations> cl_;
    std::unique_ptr<QTranslator> toolkitTranslator_;
};

} // namespace larko
