/*
 * Drives a NavigationBloc against an in-memory settings store and a fake window that records the
 * sizes it is given. Page changes and goBack() are checked through the current kind and the length
 * of the history, settings changes through the recorded sizes. Each test builds its own Fixture,
 * so no history or sizes carry over from one to the next.
 */
#include "blocs/navigation_bloc.h"

#include "fakes/fake_window_utils.h"
#include "fakes/memory_key_value_store.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"

#include <QTest>

using namespace senvo;
using Kind = NavigationState::Kind;

// Lets Kind travel through QVariant, which the "shown" column and its QFETCH rely on.
Q_DECLARE_METATYPE(senvo::NavigationState::Kind)

class NavigationBlocTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order, so navigation goes before the window and the
        // settings it was built with, and the store goes last.
        MemoryKeyValueStore store;
        std::unique_ptr<AppSettingsBloc> settings;
        FakeWindowUtils window;
        std::unique_ptr<NavigationBloc> navigation;

        explicit Fixture(HomePageType homePageType) {
            settings = std::make_unique<AppSettingsBloc>(store);
            // Set before navigation exists, so the first recorded size already fits this type and
            // is the only one after construction.
            setHomePageType(homePageType);
            navigation = std::make_unique<NavigationBloc>(*settings, window);
        }
        void setHomePageType(HomePageType type) {
            // Changes a copy of the current settings, so the other fields keep their values.
            auto changed = *settings->appSettings.value();
            changed.homePageType = type;
            settings->appSettings.add(changed);
        }
        QSizeF lastSize() const { return window.sizes.last(); }
    };

private slots:
    // Steps: a page kind to change to, or "back".
    void history_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Kind>("shown");
        QTest::addColumn<int>("historySize");
        QTest::newRow("home, settings, back") << QStringList{"settings", "back"} << Kind::Home << 0;
        QTest::newRow("history, settings, back")
            << QStringList{"history", "settings", "back"} << Kind::History << 1;
        QTest::newRow("history, settings, back, back")
            << QStringList{"history", "settings", "back", "back"} << Kind::Home << 0;
        QTest::newRow("back with empty history") << QStringList{"back"} << Kind::Home << 0;
        // A change to the page already shown still adds an entry: home, then account, gives 2. One
        // step back removes the second, so account stays shown with 1 left.
        QTest::newRow("same page twice") << QStringList{"account", "account"} << Kind::Account << 2;
        QTest::newRow("same page twice, back")
            << QStringList{"account", "account", "back"} << Kind::Account << 1;
    }
    void history() {
        QFETCH(QStringList, steps);
        QFETCH(Kind, shown);
        QFETCH(int, historySize);
        Fixture f(HomePageType::expanded);
        const QMap<QString, Kind> kinds{
            {"settings", Kind::Settings}, {"history", Kind::History}, {"account", Kind::Account}};
        // A step missing from the map yields a value-initialised Kind, not an error, so new step
        // names need an entry above.
        for (const auto& step : steps) {
            if (step == "back")
                f.navigation->goBack();
            else
                f.navigation->changeState(NavigationState(kinds.value(step)));
        }
        QCOMPARE(f.navigation->navigationState.value().kind(), shown);
        QCOMPARE(f.navigation->history().size(), historySize);
    }

    void windowFollowsPageAndHomeType() {
        Fixture f(HomePageType::small);
        QCOMPARE(f.window.sizes, QList<QSizeF>{QSizeF(320, 120)}); // sized at construction
        f.navigation->changeState(NavigationState(Kind::Settings));
        QCOMPARE(f.lastSize(), QSizeF(450, 600));
        f.setHomePageType(HomePageType::expanded); // while on settings: same size
        QCOMPARE(f.lastSize(), QSizeF(450, 600));
        f.setHomePageType(HomePageType::small);
        // The small type chosen while on settings shows its effect on the return home.
        f.navigation->goBack();
        QCOMPARE(f.lastSize(), QSizeF(320, 120));
        f.setHomePageType(HomePageType::expanded); // on home: resized at once
        QCOMPARE(f.lastSize(), QSizeF(450, 600));
    }

    void otherSettingsChangesDoNotResize() {
        Fixture f(HomePageType::expanded);
        // Counts the calls, because a repeated resize to the same size would not show in
        // lastSize().
        const auto before = f.window.sizes.size();
        auto changed = *f.settings->appSettings.value();
        changed.floating = !changed.floating;
        f.settings->appSettings.add(changed);
        QCOMPARE(f.window.sizes.size(), before);
    }
};

QTEST_GUILESS_MAIN(NavigationBlocTest)
#include "tst_navigation_bloc.moc"
