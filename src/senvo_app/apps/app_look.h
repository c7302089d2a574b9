#pragma once

#include "larko_utils/data_subject/subscription.h"
#include "larko_utils/utils/brightness.h"
#include "senvo_db/src/db/app_settings/app_settings.h"

#include <QLocale>
#include <QObject>
#include <qqmlintegration.h>

namespace senvo {

class AppSettingsBloc;
class DesktopWindowUtils;

// The look of every app (loading, login, signed in): the brightness and the locale that follow
// the settings, and the system's colour scheme and locale where the settings say "system".
// Each settings record re-applies the brightness to the window frame.
class AppLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app-wide root")
    Q_PROPERTY(larko::BrightnessNs::Brightness brightness READ brightness NOTIFY brightnessChanged)
    // The locale's name ("de_DE"), as the kit's App takes it.
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)

public:
    AppLook(AppSettingsBloc& settings, DesktopWindowUtils& window, QObject* parent = nullptr);
    ~AppLook() override;

    larko::Brightness brightness() const { return brightness_; }
    QLocale locale() const { return locale_; }
    QString localeName() const { return locale_.name(); }

    // The signed-in app formats dates and numbers in the interface's language.
    Q_INVOKABLE void useAsDefaultLocale() const;

    // What "system" means on this desktop: dark when its window colour is darker than its text.
    static larko::Brightness systemBrightness();

signals:
    void brightnessChanged();
    void localeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const std::optional<AppSettings>& settings);

    DesktopWindowUtils& window_;
    std::optional<AppSettings> settings_;
    larko::Brightness brightness_ = larko::Brightness::light;
    QLocale locale_;
    larko::Subscription settingsSubscription_;
};

} // namespace senvo
