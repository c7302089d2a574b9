/*
 * Derives brightness, locale and translucency from the latest settings record and publishes them
 * as properties. Two triggers lead into apply: a new record from the subscription, and a palette
 * change seen by the event filter while the brightness follows the system. apply remembers the
 * record, so that the second trigger can evaluate it again, and emits a signal only for a value
 * that really changed.
 */
#include "app_look.h"

#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace senvo {

AppLook::AppLook(AppSettingsBloc& settings, DesktopWindowUtils& window,
                 TranslucencyProbe canShowTranslucency, QObject* parent)
    : QObject(parent)
    , window_(window)
    , canShowTranslucency_(std::move(canShowTranslucency)) {
    // The platform theme announces a change of the system's colour scheme as a palette change.
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    settingsSubscription_ = settings.appSettings.listen(
        [this](const std::optional<AppSettings>& record) { apply(record); });
}

AppLook::~AppLook() = default;

// Compares the lightness of window and text: a window at 30 with text at 240 is dark, and equal
// values count as light.
larko::Brightness AppLook::systemBrightness() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
                   palette.color(QPalette::WindowText).lightness()
               ? larko::Brightness::dark
               : larko::Brightness::light;
}

void AppLook::useAsDefaultLocale() const {
    QLocale::setDefault(locale_);
}

bool AppLook::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of every object in it, so the receiver is
    // checked first. With a fixed light or dark theme the palette has no say and nothing is
    // applied.
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange &&
        (!settings_ || settings_->themeMode == AppThemeMode::system))
        apply(settings_);
    // The event is passed on and not consumed, so the application still handles the palette change
    // itself.
    return QObject::eventFilter(watched, event);
}

void AppLook::apply(const std::optional<AppSettings>& settings) {
    // When called from eventFilter the argument is settings_ itself, and the assignment changes
    // nothing.
    settings_ = settings;
    const AppThemeMode mode = settings ? settings->themeMode : AppThemeMode::system;
    const larko::Brightness brightness = mode == AppThemeMode::dark    ? larko::Brightness::dark
                                         : mode == AppThemeMode::light ? larko::Brightness::light
                                                                       : systemBrightness();
    const QLocale locale =
        settings ? toLocale(settings->locale, QLocale::system()) : QLocale::system();
    // Without settings the look is opaque until the stored ones arrive.
    const bool wantsTranslucency = settings && settings->translucent;
    // The probe runs only when translucency is wanted, and anew each time, so the result can
    // change with the desktop between two calls.
    const bool translucent = wantsTranslucency && canShowTranslucency_();
    if (wantsTranslucency && !translucent && !opaqueFallbackLogged_) {
        opaqueFallbackLogged_ = true;
        larko::logLine(QStringLiteral(
            "No compositing window manager is running, so the window background is opaque "
            "instead of translucent."));
    }
    // Outside the comparison below on purpose: the frame is set on every call, even when the
    // brightness stays the same.
    window_.setBrightness(brightness);
    if (brightness != brightness_) {
        // Stored before the signal, here and in the two blocks below, so that a handler reading
        // the property gets the new value.
        brightness_ = brightness;
        emit brightnessChanged();
    }
    if (translucent != translucent_) {
        translucent_ = translucent;
        emit translucentChanged();
    }
    if (locale != locale_) {
        locale_ = locale;
        emit localeChanged();
    }
}

} // namespace senvo
