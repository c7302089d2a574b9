#pragma once

#include "apps/compositing.h"
#include "larko_utils/data_subject/subscription.h"
#include "larko_utils/utils/brightness.h"
#include "senvo_db/src/db/app_settings/app_settings.h"

#include <QLocale>
#include <QObject>
#include <qqmlintegration.h>

#include <functional>

namespace senvo {

class AppSettingsBloc;
class DesktopWindowUtils;

// The look of every app (loading, login, signed in): the brightness and the locale that follow
// the settings, and the system's colour scheme and locale where the settings say "system".
// Each settings record re-applies the brightness to the window frame.
// The window background is translucent when the settings ask for it and the desktop can show
// it; otherwise it is opaque, and the first time the settings ask in vain says so in the log.
class AppLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app-wide root")
    Q_PROPERTY(larko::BrightnessNs::Brightness brightness READ brightness NOTIFY brightnessChanged)
    // The locale's name ("de_DE"), as the kit's App takes it.
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(bool translucent READ translucent NOTIFY translucentChanged)

public:
    // Asked on every settings record whether the desktop can show a translucent window.
    using TranslucencyProbe = std::function<bool()>;

    AppLook(AppSettingsBloc& settings, DesktopWindowUtils& window,
            TranslucencyProbe canShowTranslucency = desktopShowsTranslucency,
            QObject* parent = nullptr);
    ~AppLook() override;

    larko::Brightness brightness() const { return brightness_; }
    QLocale locale() const { return locale_; }
    QString localeName() const { return locale_.name(); }
    bool translucent() const { return translucent_; }

    // The signed-in app formats dates and numbers in the interface's language.
    Q_INVOKABLE void useAsDefaultLocale() const;

    // What "system" means on this desktop: dark when its window colour is darker than its text.
    static larko::Brightness systemBrightness();

signals:
    void brightnessChanged();
    void localeChanged();
    void translucentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const std::optional<AppSettings>& settings);

    DesktopWindowUtils& window_;
    TranslucencyProbe canShowTranslucency_;
    std::optional<AppSettings> settings_;
    larko::Brightness brightness_ = larko::Brightness::light;
    QLocale locale_;
    bool translucent_ = false;
    bool opaqueFallbackLogged_ = false;
    larko::Subscription settingsSubscription_;
};

} // namespace senvo
