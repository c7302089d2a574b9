// The look of every app: brightness and locale from the settings, the system's colour scheme
// where the settings say "system", and the window frame told on every settings record.
#include "apps/app_look.h"

#include "fakes/fake_window_utils.h"
#include "fakes/memory_key_value_store.h"

#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

using namespace senvo;
using larko::Brightness;

namespace {

// Stands in for the system's colour scheme: dark has a dark window with light text, and light
// swaps the two colours. Setting it on the application is how the tests switch the system.
QPalette schemePalette(Brightness brightness) {
    QPalette palette;
    const bool dark = brightness == Brightness::dark;
    palette.setColor(QPalette::Window, dark ? QColor("#202020") : QColor("#f0f0f0"));
    palette.setColor(QPalette::WindowText, dark ? QColor("#f0f0f0") : QColor("#202020"));
    return palette;
}

} // namespace

class AppLookTest : public QObject {
    Q_OBJECT

    MemoryKeyValueStore store;
    // Records what the window frame is told, as "dark" or "light" in the order of the calls.
    FakeWindowUtils window;
    std::unique_ptr<AppSettingsBloc> settings;

    // Changes only the fields named in the argument and keeps the rest of the current record. The
    // tests read the look right after this call, so they rely on the update having arrived by the
    // time it returns.
    void change(AppSettingsChanges changes) {
        auto task = settings->updateAppSettingsBuilder(
            [&](const AppSettings& current) { return current.copyWith(changes); });
        Q_UNUSED(task);
    }

private slots:
    // The palette belongs to the whole application and keeps the last test's colours, so it is set
    // back to light. The store is emptied before the settings are built on it.
    void init() {
        QGuiApplication::setPalette(schemePalette(Brightness::light));
        store.values.clear();
        window.calls.clear();
        settings = std::make_unique<AppSettingsBloc>(store);
    }
    void cleanup() { settings.reset(); }

    // In the first two rows the system is the opposite of the chosen mode, so a look that simply
    // followed the palette would fail them.
    void brightnessFollowsTheThemeMode_data() {
        QTest::addColumn<AppThemeMode>("mode");
        QTest::addColumn<Brightness>("system");
        QTest::addColumn<Brightness>("expected");
        QTest::newRow("dark on a light system")
            << AppThemeMode::dark << Brightness::light << Brightness::dark;
        QTest::newRow("light on a dark system")
            << AppThemeMode::light << Brightness::dark << Brightness::light;
        QTest::newRow("system, dark")
            << AppThemeMode::system << Brightness::dark << Brightness::dark;
        QTest::newRow("system, light")
            << AppThemeMode::system << Brightness::light << Brightness::light;
    }
    void brightnessFollowsTheThemeMode() {
        QFETCH(AppThemeMode, mode);
        QFETCH(Brightness, system);
        QFETCH(Brightness, expected);
        QGuiApplication::setPalette(schemePalette(system));
        AppLook look(*settings, window);
        change({.themeMode = mode});
        QCOMPARE(look.brightness(), expected);
        // Reads the same value by its property name, the way bindings do, to make sure that the
        // property is declared and agrees with the getter.
        QCOMPARE(look.property("brightness").value<Brightness>(), expected);
        // The window frame is told the brightness with every record.
        QCOMPARE(window.calls.constLast(), expected == Brightness::dark ? "dark" : "light");
    }

    void systemModeFollowsTheSystemsChanges() {
        AppLook look(*settings, window);
        QCOMPARE(look.brightness(), Brightness::light);
        // The spy is created after the look, so it counts only the change caused by the new
        // palette.
        QSignalSpy changed(&look, &AppLook::brightnessChanged);
        QGuiApplication::setPalette(schemePalette(Brightness::dark));
        QCOMPARE(look.brightness(), Brightness::dark);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(window.calls.constLast(), QStringLiteral("dark"));

        // A chosen mode stays when the system changes.
        change({.themeMode = AppThemeMode::light});
        // The palette is still dark at this point, so it goes to light first to make the next call
        // a real change. It ends dark, which a look still following the system would show.
        QGuiApplication::setPalette(schemePalette(Brightness::light));
        QGuiApplication::setPalette(schemePalette(Brightness::dark));
        QCOMPARE(look.brightness(), Brightness::light);
    }

    void everySettingsRecordRepaintsTheFrame() {
        AppLook look(*settings, window);
        // Creating the look may already have told the frame something, so the test compares the
        // increase and not the total.
        const auto before = window.calls.count(QStringLiteral("light"));
        change({.floating = true}); // not a theme change: the frame is told again all the same
        QCOMPARE(window.calls.count(QStringLiteral("light")), before + 1);
    }

    // Translucent only where the settings ask and the desktop can show it; asking in vain is
    // logged the first time only, however often the settings ask again.
    void translucencyNeedsTheSettingAndACompositor_data() {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("translucent");
        // How often the fallback message may appear in the log after three requests, not after
        // one.
        QTest::addColumn<int>("fallbackLines");
        QTest::newRow("asked, composited") << true << true << true << 0;
        QTest::newRow("asked, no compositor") << true << false << false << 1;
        QTest::newRow("not asked, no compositor") << false << false << false << 0;
        QTest::newRow("not asked, composited") << false << true << false << 0;
    }
    void translucencyNeedsTheSettingAndACompositor() {
        QFETCH(bool, setting);
        QFETCH(bool, compositor);
        QFETCH(bool, translucent);
        QFETCH(int, fallbackLines);
        // The history is shared by the whole process, so lines from an earlier row would be
        // counted as well.
        larko::LogHistory::shared().clear();
        // Starts every row from an opaque setting, before the look exists, so that in the first
        // row the signal comes from the request in the loop.
        change({.translucent = false});
        AppLook look(*settings, window, [&] { return compositor; });
        QSignalSpy changed(&look, &AppLook::translucentChanged);
        // Only the first pass can change anything; the other two repeat the same setting. They
        // prove that neither the log line nor the signal is repeated: asking without a compositor
        // gives 1 line and 0 signals, asking with one gives 0 lines and 1 signal.
        for (int i = 0; i < 3; ++i) {
            change({.translucent = setting});
            QCOMPARE(look.translucent(), translucent);
            QCOMPARE(look.property("translucent").toBool(), translucent);
        }
        QCOMPARE(larko::LogHistory::shared().lines().count(QStringLiteral(
                     "No compositing window manager is running, so the window background is "
                     "opaque instead of translucent.")),
                 fallbackLines);
        QCOMPARE(changed.count(), translucent ? 1 : 0);
    }

    // A compositor that starts later is seen with the next settings record.
    void aCompositorStartedLaterIsUsed() {
        bool compositor = false;
        // The look gets a function instead of a value, and the lambda reads the local variable by
        // reference, so flipping it below acts like a compositor starting.
        AppLook look(*settings, window, [&] { return compositor; });
        change({.translucent = true});
        QVERIFY(!look.translucent());
        compositor = true;
        // Touches only the theme, yet the look has to ask for the compositor again, because
        // translucency was requested before and is still set.
        change({.themeMode = AppThemeMode::dark});
        QVERIFY(look.translucent());
    }

    void localeFromTheSettings() {
        AppLook look(*settings, window);
        // With an empty store the locale setting is "system", so the expected value is derived
        // from the system's locale and the test does not depend on the machine's language.
        QCOMPARE(look.locale(), toLocale(AppLocale::system, QLocale::system()));
        AppSettings english = AppSettings::defaults();
        english.locale = AppLocale::en;
        auto task = settings->updateAppSettings(english);
        Q_UNUSED(task);
        QCOMPARE(look.localeName(), toLocale(AppLocale::en, QLocale::system()).name());
        // Changes the default of the whole process, which a QLocale built without arguments then
        // picks up. It stays in force afterwards; as this is the last slot, no later test here
        // runs under it.
        look.useAsDefaultLocale();
        QCOMPARE(QLocale().language(), QLocale::English);
    }
};

// Palettes need a QGuiApplication, so the variant without a GUI used for the login tests would not
// do here.
QTEST_MAIN(AppLookTest)
#include "tst_app_look.moc"
