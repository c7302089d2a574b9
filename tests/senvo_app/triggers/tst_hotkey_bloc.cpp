/*
 * Sends key events through a fake native platform into a HotkeyBloc and checks what comes out:
 * dictation requests, recorded platform calls and uncaught errors. The tests build a Fixture,
 * whose constructor waits for the settings to settle before it starts the bloc, so a later change
 * to the settings is the only cause of a further registration. Events carry platform key codes,
 * while the settings hold logical key ids, so the tests also pin the translation between the two.
 * The page in the NavigationBloc decides whether a completed hotkey reaches the dictation at all.
 */
#include "blocs/hotkey_bloc.h"

#include "fake_dictation_target.h"

#include "blocs/navigation_bloc.h"
#include "fakes/fake_native_tools_platform.h"
#include "fakes/fake_window_utils.h"
#include "fakes/memory_key_value_store.h"
#include "larko_utils/async/uncaught_errors.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <QTest>

#include <memory>

using namespace senvo;
using Kind = NavigationState::Kind;

Q_DECLARE_METATYPE(senvo::NavigationState::Kind)

namespace {
// Logical ids as the settings hold them. The platform is asked for other numbers: the tests expect
// 162 for controlLeft and 75 for 'k', whose id is 107.
constexpr std::int64_t controlLeft = 8589934848LL, keyK = 'k';
const QString keys = QStringLiteral("keys");

QVariantMap keyEvent(int code, const char* status) {
    return {{QStringLiteral("keyCode"), code},
            {QStringLiteral("status"), QString::fromLatin1(status)}};
}
} // namespace

class HotkeyBlocTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order, so the bloc goes before the settings,
        // navigation, platform and service it was built on. Keep it declared after them.
        MemoryKeyValueStore store;
        std::unique_ptr<AppSettingsBloc> settings;
        FakeWindowUtils window;
        std::unique_ptr<NavigationBloc> navigation;
        FakeSenvoNativeToolsPlatform platform;
        // Bound to the platform declared just above; default member initialisers run in
        // declaration order, so the two must not be swapped.
        HotkeyService hotkeys{platform};
        FakeDictationTarget dictation;
        std::unique_ptr<HotkeyBloc> bloc;
        QStringList uncaught;

        Fixture() {
            // Installed before anything else is built, so that errors raised while the blocs start
            // are collected too.
            larko::UncaughtErrors::setHandler([this](const QString& origin, std::exception_ptr e) {
                uncaught << origin + ": " + larko::UncaughtErrors::describe(e);
            });
            settings = std::make_unique<AppSettingsBloc>(store);
            // Let the stored settings load first, so that only the test's changes re-register.
            int published = 0;
            auto counting = settings->appSettings.listen([&](const auto&) { ++published; });
            // Runs the event loop until the second value has arrived. Starting the bloc earlier
            // would let a late value register again and spoil the counts of clears.
            QTRY_COMPARE(published, 2);
            navigation = std::make_unique<NavigationBloc>(*settings, window);
            // Answers are prepared ahead of the calls. Ten leaves room to spare: the highest count
            // checked below is 3.
            for (int i = 0; i < 10; ++i)
                platform.answer(QStringLiteral("clearHotkeyListeners"), QVariant());
            bloc = std::make_unique<HotkeyBloc>(dictation, *settings, *navigation, hotkeys);
            bloc->initBloc();
        }
        // The handler captures this, so it is removed before the members, and with them the list
        // it writes to, are destroyed.
        ~Fixture() { larko::UncaughtErrors::setHandler({}); }

        // Edits a copy of the current settings and publishes it as a new value, which is what the
        // bloc reacts to. It needs a current value, which the constructor has waited for.
        void change(const std::function<void(AppSettings&)>& edit) {
            auto changed = *settings->appSettings.value();
            edit(changed);
            settings->appSettings.add(changed);
        }
        void press(int code) { platform.emitEvent(keys, keyEvent(code, "down")); }
        void release(int code) { platform.emitEvent(keys, keyEvent(code, "up")); }
        // Counts from the start of the platform's call record, so the clear made by initBloc is
        // included and an untouched fixture gives 1.
        int clears() const {
            return static_cast<int>(
                std::count_if(platform.calls().begin(), platform.calls().end(),
                              [](const auto& c) { return c.method == "clearHotkeyListeners"; }));
        }
    };

private slots:
    void defaultHotkeyDictatesOnTheHomePage() {
        Fixture f;
        QCOMPARE(f.clears(), 1);
        QCOMPARE(f.platform.listenedKeyCodes(), QList<int>{92});
        f.press(92);
        f.press(92); // auto-repeat
        // Two key-downs without a release between them count as one press, hence a single start.
        QCOMPARE(f.dictation.requests, QStringList{"start"});
        f.release(92);
        QCOMPARE(f.dictation.requests, (QStringList{"start", "stop key-up"}));
        QCOMPARE(f.uncaught, QStringList{});
    }

    void onlyHomeAndHistoryPagesDictate_data() {
        QTest::addColumn<Kind>("page");
        QTest::addColumn<QStringList>("requests");
        const QStringList both{"start", "stop key-up"};
        QTest::newRow("home") << Kind::Home << both;
        QTest::newRow("history") << Kind::History << both;
        QTest::newRow("settings") << Kind::Settings << QStringList{};
        QTest::newRow("account") << Kind::Account << QStringList{};
        QTest::newRow("feedback") << Kind::Feedback << QStringList{};
        QTest::newRow("recording details") << Kind::RecordingDetails << QStringList{};
    }
    // Sends a full press and release on each page, so that a stop without a start would show up as
    // well as an unwanted start.
    void onlyHomeAndHistoryPagesDictate() {
        QFETCH(Kind, page);
        QFETCH(QStringList, requests);
        Fixture f;
        f.navigation->changeState(NavigationState(page));
        f.press(92);
        f.release(92);
        QCOMPARE(f.dictation.requests, requests);
    }

    void everySettingsChangeRegistersAfresh() {
        Fixture f;
        f.change([](AppSettings& s) { s.hotkeys = {LogicalKey{controlLeft}, LogicalKey{keyK}}; });
        QCOMPARE(f.clears(), 2);
        QCOMPARE(f.platform.listenedKeyCodes(), (QList<int>{162, 75}));
        f.press(162); // held across the next registration, which starts with nothing held
        // The theme has nothing to do with the hotkey, yet the change clears and registers again
        // with the same codes.
        f.change([](AppSettings& s) { s.themeMode = AppThemeMode::dark; });
        QCOMPARE(f.clears(), 3);
        QCOMPARE(f.platform.listenedKeyCodes(), (QList<int>{162, 75}));
        // K alone completes nothing, because the 162 pressed before the change is forgotten.
        // Pressing 162 again completes the pair, and the release of 75 ends it.
        f.press(75);
        QCOMPARE(f.dictation.requests, QStringList{});
        f.press(162);
        f.release(75);
        f.release(162); // the other key's release gives nothing more
        QCOMPARE(f.dictation.requests, (QStringList{"start", "stop key-up"}));
    }

    void emptyHotkeyClearsAndRegistersNothing() {
        Fixture f;
        f.change([](AppSettings& s) { s.hotkeys.clear(); });
        // An empty hotkey still clears the earlier registration, taking the count from 1 to 2.
        QCOMPARE(f.clears(), 2);
        QVERIFY(!f.platform.isListening(keys));
        QCOMPARE(f.platform.listenedKeyCodes(), QList<int>{92}); // no listener opened since
        // The empty hotkey must not be a dead end: the next one that has keys opens a listener
        // again.
        f.change([](AppSettings& s) { s.hotkeys = {LogicalKey{keyK}}; });
        QCOMPARE(f.platform.listenedKeyCodes(), QList<int>{75});
        f.press(75);
        QCOMPARE(f.dictation.requests, QStringList{"start"});
    }

    void droppingTheBlocEndsTheKeyListener() {
        Fixture f;
        QVERIFY(f.platform.isListening(keys));
        // Destroys the bloc while the settings and the platform live on, so a leftover
        // subscription to either would be noticed below.
        f.bloc.reset();
        QVERIFY(!f.platform.isListening(keys));
        // Settings published after the sign-out register nothing.
        f.change([](AppSettings& s) { s.themeMode = AppThemeMode::light; });
        QCOMPARE(f.clears(), 1);
    }

    void failedClearIsReported() {
        Fixture f;
        // A second platform with its own service keeps the failure away from the fixture's bloc,
        // which has already cleared successfully on its own platform.
        FakeSenvoNativeToolsPlatform failing;
        HotkeyService hotkeys(failing);
        failing.answer(
            QStringLiteral("clearHotkeyListeners"),
            std::make_exception_ptr(std::runtime_error("The keyboard hook is not available")));
        HotkeyBloc bloc(f.dictation, *f.settings, *f.navigation, hotkeys);
        bloc.initBloc();
        // Compared without waiting, so the report must have arrived by the time initBloc returns.
        // The text before the colon is the origin passed to the handler.
        QCOMPARE(f.uncaught,
                 QStringList{"clearing the hotkeys: The keyboard hook is not available"});
        QVERIFY(failing.isListening(keys)); // the hotkey is still listened to
    }
};

QTEST_GUILESS_MAIN(HotkeyBlocTest)
#include "tst_hotkey_bloc.moc"
