/*
 * Drives the loader through session changes while the test controls when each signed-in build
 * ends. A holder value of nullopt shows Loading, a signed-out state builds a login root at once,
 * and a signed-in state starts an asynchronous build whose core is shown when it finishes.
 * BuildGate numbers the builds from 1 and parks each on a Ticket until finish or fail is called.
 * The checks that depend on a build's end poll, so the event loop can run in between.
 */
#include "app_loader.h"

#include "fakes/fake_window_utils.h"
#include "larko_utils/async/uncaught_errors.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <stdexcept>

using senvo::AppLoader;
using senvo::AuthenticatedCore;
using senvo::AuthSession;
using senvo::AuthState;
using Choice = AppLoader::Choice;

namespace {

// Known to be signed out: a present state holding no session. The holder's own nullopt means that
// nothing is known yet.
AuthState signedOut() {
    return larko::SelectedValue<std::optional<AuthSession>>{std::nullopt};
}
AuthState signedIn(const QString& id) {
    return larko::SelectedValue<std::optional<AuthSession>>{AuthSession{id, "token-" + id, {}}};
}

// One waiting signed-in build; the test decides when and how it ends.
class Ticket : public QObject {
    Q_OBJECT
signals:
    void released(bool fail);
};

// Holds each signed-in build until the test lets it finish (or fail), in any order.
class BuildGate {
public:
    int started = 0;
    std::map<int, std::unique_ptr<Ticket>> tickets;
    // Guarded pointers that own nothing and turn null when a core is destroyed, so a test can see
    // whether the loader kept or dropped it.
    std::map<int, QPointer<AuthenticatedCore>> built;

    // The coroutine uses this gate again after it resumes, to record the core, so the gate must
    // outlive every build still waiting on it.
    [[nodiscard]] QCoro::Task<std::unique_ptr<AuthenticatedCore>> build() {
        const int number = ++started;
        auto& ticket = tickets[number];
        // The ticket is stored in the map before the wait begins, so finish and fail can find it
        // by number as soon as build() has suspended.
        ticket = std::make_unique<Ticket>();
        const bool fail = co_await qCoro(ticket.get(), &Ticket::released);
        if (fail)
            throw std::runtime_error("database could not be opened");
        auto core = std::make_unique<AuthenticatedCore>();
        // Recorded before the core is handed over, because afterwards its lifetime is up to the
        // receiver.
        built[number] = core.get();
        co_return core;
    }

    // The number must belong to a build that has started; for an unknown one at() throws
    // std::out_of_range.
    void finish(int number) { emit tickets.at(number)->released(false); }
    void fail(int number) { emit tickets.at(number)->released(true); }
};

} // namespace

class AppLoaderTest : public QObject {
    Q_OBJECT

    senvo::SessionHolder holder{std::nullopt};
    FakeWindowUtils window;
    std::unique_ptr<BuildGate> gatePtr;
    int loginCoresBuilt = 0;
    QStringList uncaught;

    std::unique_ptr<AppLoader> makeLoader() {
        // The builders read gatePtr when they are called, not when the loader is made, so builds
        // go to the current test's gate.
        return std::make_unique<AppLoader>(
            holder,
            AppLoader::Builders{[this] {
                                    ++loginCoresBuilt;
                                    return std::make_unique<senvo::LoginCore>();
                                },
                                [this] { return gatePtr->build(); }},
            window);
    }

private slots:
    void init() {
        // A fresh gate per test: builds left waiting by an earlier test stay parked on the old one.
        (void)gatePtr.release();
        gatePtr = std::make_unique<BuildGate>();
        // The holder is shared by all tests, so the last session must be cleared or the next
        // loader would start from it.
        holder.add(std::nullopt);
        window.calls.clear();
        window.sizes.clear();
        loginCoresBuilt = 0;
        uncaught.clear();
        // Collects errors that no caller receives, as "origin: message", so tests can compare them
        // as text.
        larko::UncaughtErrors::setHandler([this](const QString& origin, std::exception_ptr e) {
            uncaught << origin + ": " + larko::UncaughtErrors::describe(e);
        });
    }
    void cleanup() { larko::UncaughtErrors::setHandler({}); }

    void followsTheSessionHolder() {
        auto loader = makeLoader();
        loader->setShown(true);
        QCOMPARE(loader->choice(), Choice::Loading);

        holder.add(signedOut());
        QCOMPARE(loader->choice(), Choice::Login);
        QVERIFY(loader->loginCore());
        QCOMPARE(window.sizes, (QList<QSizeF>{{450, 600}}));

        holder.add(signedIn("a"));
        QCOMPARE(loader->choice(), Choice::Login); // the old app stays while the root is built
        gatePtr->finish(1);
        QTRY_COMPARE(loader->choice(), Choice::Authenticated);
        // The core on show must be the very object the gate built, not just one of the same type.
        QCOMPARE(loader->authenticatedCore(), gatePtr->built[1].data());
        QVERIFY(!loader->loginCore());

        // Sign-out: a new login root at once, the signed-in root is dropped.
        holder.add(signedOut());
        QCOMPARE(loader->choice(), Choice::Login);
        QCOMPARE(loginCoresBuilt, 2);
        QTRY_VERIFY(gatePtr->built[1].isNull());
        QCOMPARE(window.sizes.size(), 2);
    }

    void overtakenBuildIsDropped_data() {
        QTest::addColumn<QList<int>>("finishOrder");
        // Build 1 belongs to session "a" and is outdated once "b" arrives. It must lose whether it
        // ends while build 2 still waits or after build 2 is on show.
        QTest::newRow("older build finishes first") << QList<int>{1, 2};
        QTest::newRow("newer build finishes first") << QList<int>{2, 1};
    }
    void overtakenBuildIsDropped() {
        QFETCH(QList<int>, finishOrder);
        auto loader = makeLoader();
        loader->setShown(true);
        holder.add(signedIn("a"));
        holder.add(signedIn("b"));
        // The second session starts its own build without waiting for the first to end.
        QCOMPARE(gatePtr->started, 2);
        for (int number : finishOrder)
            gatePtr->finish(number);
        QTRY_COMPARE(loader->choice(), Choice::Authenticated);
        QCOMPARE(loader->authenticatedCore(), gatePtr->built[2].data());
        QTRY_VERIFY(gatePtr->built[1].isNull());
    }

    void buildOvertakenBySignOutEndsSignedOut() {
        auto loader = makeLoader();
        holder.add(signedIn("a"));
        holder.add(signedOut());
        // The build succeeds, but the session it was made for is gone: its core must be destroyed
        // and the login stay.
        gatePtr->finish(1);
        QTRY_VERIFY(gatePtr->built[1].isNull());
        QCOMPARE(loader->choice(), Choice::Login);
    }

    void failedBuildKeepsTheAppShownBefore() {
        auto loader = makeLoader();
        holder.add(signedOut());
        holder.add(signedIn("a"));
        gatePtr->fail(1);
        // The failure surfaces in the uncaught-error handler, since holder.add has long returned.
        // The login root shown before the build stays in place.
        QTRY_COMPARE(uncaught, QStringList{"buildAuthenticatedCore: database could not be opened"});
        QCOMPARE(loader->choice(), Choice::Login);
    }

    void choiceBeforeShowingIsAppliedWhenShown() {
        holder.add(signedOut());
        auto loader = makeLoader();
        QCOMPARE(loader->choice(), Choice::Login);
        // The choice is already made, but the window is left alone until the loader is shown.
        QVERIFY(window.sizes.isEmpty());
        loader->setShown(true);
        QCOMPARE(window.sizes, (QList<QSizeF>{{450, 600}}));
    }

    void loaderGoneBeforeBuildFinishes() {
        auto loader = makeLoader();
        holder.add(signedIn("a"));
        // The build is still parked when its loader goes. Finishing it afterwards must destroy the
        // unclaimed core and report no error.
        loader.reset();
        gatePtr->finish(1);
        QTRY_VERIFY(gatePtr->built[1].isNull());
        QVERIFY(uncaught.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppLoaderTest)
#include "tst_app_loader.moc"
