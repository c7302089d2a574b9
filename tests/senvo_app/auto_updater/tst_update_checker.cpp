/*
 * Runs the update checker against a real HTTP server on the loopback interface and looks at what a
 * user would notice: toasts, opened pages and log lines. Time comes from DrivenTimer, which a test
 * moves by hand, and CountingNetwork shows at once whether a check began. Opened addresses go to
 * the test object instead of the desktop. Toasts and log history are shared by the whole process,
 * so they are cleared before each test.
 */
#include "senvo_app/auto_updater/auto_updater.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/log/log.h"
#include "support/log_lines.h"
#include "support/toasts.h"

#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

using senvo::testing::logCount;
using senvo::testing::logHas;
using senvo::testing::toastTitles;
using namespace std::chrono_literals;
using senvo::UpdateChecker;

namespace {

constexpr auto feedPath = "/releases/appcast/appcast-windows-msix.xml";

// The update feed on the loopback interface. It answers with `body` and `status`, or, when
// `hold` is set, takes the request and never answers (the responder is dropped unwritten).
struct AppcastServer {
    QHttpServer server;
    quint16 port = 0;
    QByteArray body;
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
    bool hold = false;
    int requests = 0;

    AppcastServer() {
        // The handler reads body, status and hold on each request, so a test can change the feed
        // between two checks.
        server.route(feedPath, [this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
            ++requests;
            if (!hold)
                responder.write(body, "application/rss+xml", status);
        });
        // Port 0 lets the system pick a free one, which url() then puts into the address.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(feedPath); }
};

QByteArray feedOf(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Senvo</title>" +
           items + "</channel></rss>";
}

QByteArray item(const QByteArray& version, const QByteArray& extra = {},
                const QByteArray& link = "https://senvo.example/download") {
    const QByteArray shortVersion = version.left(version.lastIndexOf('.'));
    return "<item><title>Senvo " + shortVersion + "</title>" +
           (link.isEmpty() ? "" : "<link>" + link + "</link>") + "<sparkle:version>" + version +
           "</sparkle:version><sparkle:shortVersionString>" + shortVersion +
           "</sparkle:shortVersionString>" + extra +
           "<enclosure url=\"https://senvo.example/senvo-" + version +
           ".msix\" length=\"1024\"/></item>";
}

// A real network manager that counts the requests it starts, so that a test sees at once
// whether a check began.
class CountingNetwork : public QNetworkAccessManager {
public:
    int started = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override {
        // Counted when the request is created, before any answer, so tests can compare the number
        // without running the event loop.
        ++started;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// The hourly schedule on a clock the test moves forward.
class DrivenTimer : public senvo::RepeatingTimer {
public:
    // Zero means stopped; advance() then moves the clock without calling anything.
    std::chrono::seconds interval{0};

    void start(std::chrono::seconds every, std::function<void()> onTimeout) override {
        interval = every;
        // The first call comes one full interval after the start, not at once.
        next_ = now_ + every;
        onTimeout_ = std::move(onTimeout);
    }
    void stop() override { interval = std::chrono::seconds(0); }
    // Fires each due call in order, with the clock set to its due time. With an interval of 3600
    // s, moving 3599 s calls nothing and 1 s more calls once; moving 7200 s from the start calls
    // twice.
    void advance(std::chrono::seconds by) {
        const auto until = now_ + by;
        // The interval is read anew on each round, so a callback that stops the timer also ends
        // this loop.
        while (interval.count() > 0 && next_ <= until) {
            now_ = next_;
            // Moved on before the callback runs, so that a callback that restarts the timer has
            // its new due time kept.
            next_ += interval;
            onTimeout_();
        }
        now_ = until;
    }

private:
    std::chrono::seconds now_{0};
    std::chrono::seconds next_{0};
    std::function<void()> onTimeout_;
};

UpdateChecker::Options testOptions() {
    return {QStringLiteral("1.4.0.7"),
            QStringLiteral("1.4.0 (7)"),
            {QStringLiteral("windows"), QStringLiteral("10.0.19045")},
            500ms};
}

} // namespace

class UpdateCheckerTest : public QObject {
    Q_OBJECT

    QList<QUrl> opened;

public slots:
    // Called by name through QDesktopServices, so it has to be a slot. It is public because Qt
    // Test runs private slots as tests.
    void openUrl(const QUrl& url) { opened << url; }

private slots:
    void initTestCase() {
        // The file and javascript schemes are caught as well, so an address that should have been
        // refused is recorded here and not launched on the machine.
        for (const auto* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
    }
    void cleanupTestCase() {
        // The handlers point at this object, so they must be gone before it is destroyed.
        for (const auto* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    void init() {
        opened.clear();
        larko::ToastCenter::shared().dismissAll();
        larko::LogHistory::shared().clear();
    }

    void checkAgainstFeed_data() {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QString>("expectedVersion");
        QTest::addColumn<QStringList>("expectedToasts");
        QTest::addColumn<QList<QUrl>>("expectedOpened");
        const QStringList upToDate{"Senvo ist auf dem neuesten Stand"};
        const QList<QUrl> downloadPage{QUrl("https://senvo.example/download")};

        // The two modes differ in what they do with the same find: an interactive check names the
        // version and opens the page, a background check only shows a toast.
        QTest::newRow("newer, asked: offered in the browser")
            << item("1.5.0.1") << true << "1.5.0.1"
            << QStringList{"Update auf Senvo 1.5.0 verfügbar"} << downloadPage;
        QTest::newRow("newer, background: a toast only")
            << item("1.5.0.1") << false << "1.5.0.1" << QStringList{"Update verfügbar"}
            << QList<QUrl>{};
        QTest::newRow("equal, asked") << item("1.4.0.7") << true << "" << upToDate << QList<QUrl>{};
        // A background check that finds nothing newer must not disturb the user, unlike the same
        // check when asked for.
        QTest::newRow("equal, background: silent")
            << item("1.4.0.7") << false << "" << QStringList{} << QList<QUrl>{};
        QTest::newRow("older") << item("1.4.0.6") << true << "" << upToDate << QList<QUrl>{};
        QTest::newRow("compared by number, not text")
            << item("1.10.0.0") << true << "1.10.0.0"
            << QStringList{"Update auf Senvo 1.10.0 verfügbar"} << downloadPage;
        // The newest stands in the middle, so taking the first or the last item would fail.
        QTest::newRow("newest of several")
            << item("1.5.0.0") + item("1.6.0.2") + item("1.5.9.9") << false << "1.6.0.2"
            << QStringList{"Update verfügbar"} << QList<QUrl>{};
        QTest::newRow("another platform's release is ignored")
            << item("9.0.0.0", "<sparkle:os>macos</sparkle:os>") + item("1.4.0.9") << false
            << "1.4.0.9" << QStringList{"Update verfügbar"} << QList<QUrl>{};
        // The release needs 10.0.22000 and the test system is 10.0.19045, so the user is told that
        // the installed version is current.
        QTest::newRow("release for a newer system is ignored")
            << item("2.0.0.0",
                    "<sparkle:minimumSystemVersion>10.0.22000</sparkle:minimumSystemVersion>")
            << true << "" << upToDate << QList<QUrl>{};
        QTest::newRow("without download page the enclosure is opened")
            << item("1.5.0.1", {}, {}) << true << "1.5.0.1"
            << QStringList{"Update auf Senvo 1.5.0 verfügbar"}
            << QList<QUrl>{QUrl("https://senvo.example/senvo-1.5.0.1.msix")};
        QTest::newRow("no release at all")
            << QByteArray() << true << "" << upToDate << QList<QUrl>{};
    }
    void checkAgainstFeed() {
        QFETCH(QByteArray, items);
        QFETCH(bool, interactive);
        QFETCH(QString, expectedVersion);
        QFETCH(QStringList, expectedToasts);
        QFETCH(QList<QUrl>, expectedOpened);

        AppcastServer feed;
        feed.body = feedOf(items);
        QNetworkAccessManager network;
        UpdateChecker checker(network, std::make_unique<DrivenTimer>(), testOptions());
        checker.setFeedUrl(QUrl(feed.url()));

        // waitFor runs the event loop until the check ends, which also lets the server, living in
        // this same thread, answer.
        const auto found = QCoro::waitFor(
            checker.checkForUpdates(interactive ? senvo::UpdateCheckMode::interactive
                                                : senvo::UpdateCheckMode::background));
        // No find is turned into an empty text, matching the rows that expect no version.
        QCOMPARE(found ? found->version : QString(), expectedVersion);
        QCOMPARE(toastTitles(), expectedToasts);
        QCOMPARE(opened, expectedOpened);
    }

    void backgroundToastComesOncePerVersion() {
        AppcastServer feed;
        feed.body = feedOf(item("1.5.0.1"));
        QNetworkAccessManager network;
        UpdateChecker checker(network, std::make_unique<DrivenTimer>(), testOptions());
        checker.setFeedUrl(QUrl(feed.url()));
        // Each check still returns the release, so only the toast is held back for a version
        // already announced.
        for (int hour = 0; hour < 3; ++hour)
            QVERIFY(QCoro::waitFor(checker.checkForUpdates(senvo::UpdateCheckMode::background)));
        QCOMPARE(toastTitles(), QStringList{"Update verfügbar"});

        // A different version is announced again, which brings the toasts to two.
        feed.body = feedOf(item("1.6.0.0"));
        QVERIFY(QCoro::waitFor(checker.checkForUpdates(senvo::UpdateCheckMode::background)));
        QCOMPARE(toastTitles().size(), 2);
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("malformed feed")
            << QByteArray("<rss><channel><item><title>1.5") << 200 << true;
        QTest::newRow("an error page") << QByteArray("<html>Bad gateway</html>") << 502 << true;
        QTest::newRow("not found") << QByteArray() << 404 << true;
        // The status is not used in this row, since no server answers at the address that is
        // tried.
        QTest::newRow("unreachable") << QByteArray() << 200 << false;
        // The feed is outside input: a "download" that is no web page must not be opened.
        QTest::newRow("offer of a local program")
            << feedOf(
                   "<item><link>file:///usr/bin/xterm</link><sparkle:version>9.0</sparkle:version>"
                   "<enclosure url=\"javascript:alert(1)\" length=\"1\"/></item>")
            << 200 << true;
    }
    void failures() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, reachable);

        AppcastServer feed;
        feed.body = body;
        feed.status = static_cast<QHttpServerResponder::StatusCode>(status);
        QString url = feed.url();
        if (!reachable) {
            // Listening for a moment yields a port that was free; the server closes at the end of
            // this block, so a connection to it is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            url = QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(closed.serverPort());
        }
        CountingNetwork network;
        auto timer = std::make_unique<DrivenTimer>();
        // Taken before the move: the checker owns the timer from then on, and the reference is
        // good for as long as the checker lives.
        auto& clock = *timer;
        UpdateChecker checker(network, std::move(timer), testOptions());

        // Background: start-up goes on, the failure is a log line, the next hour tries again.
        QCoro::waitFor(senvo::initAutoUpdater(checker, url));
        QTRY_VERIFY(logHas("Background update check failed: "));
        QVERIFY(toastTitles().isEmpty());
        // The failed start-up check was awaited through its log line above, so it is no longer
        // running and the hourly call can start request 2.
        clock.advance(3600s);
        QCOMPARE(network.started, 2);

        // Asked by the user: logged and told, never thrown at the caller.
        QCoro::waitFor(senvo::checkForUpdatesManually(checker));
        QVERIFY(logHas("Manual update check failed: "));
        // Exactly one toast: the background failures added none, so this one comes from the manual
        // check.
        QCOMPARE(toastTitles(), QStringList{"Suche nach Updates fehlgeschlagen"});
        QVERIFY(opened.isEmpty());
    }

    void slowFeedDoesNotDelayStartUp() {
        AppcastServer feed;
        feed.hold = true;
        QNetworkAccessManager network;
        UpdateChecker checker(network, std::make_unique<DrivenTimer>(), testOptions());

        auto startUp = senvo::initAutoUpdater(checker, feed.url());
        // Checked before the event loop has run, so start-up cannot have waited for the feed's
        // answer.
        QVERIFY(startUp.isReady());
        QTRY_COMPARE(feed.requests, 1);
        // The hanging request gives up after the checker's timeout, with its log line.
        QTRY_VERIFY(logHas("Background update check failed: "));
    }

    void checksHourly() {
        AppcastServer feed;
        feed.body = feedOf(item("1.4.0.7"));
        CountingNetwork network;
        auto timer = std::make_unique<DrivenTimer>();
        auto& clock = *timer;
        UpdateChecker checker(network, std::move(timer), testOptions());

        QCoro::waitFor(senvo::initAutoUpdater(checker, feed.url()));
        QCOMPARE(network.started, 1);
        QCOMPARE(clock.interval, 3600s);
        QTRY_VERIFY(logHas("Update check: version 1.4.0.7 is up to date"));

        const QString upToDate = QStringLiteral("Update check: version 1.4.0.7 is up to date");
        // The start-up check has already logged this line, so the next one is recognised by the
        // count going up by one.
        const auto checksDone = logCount(upToDate);
        // One second short of the hour must start nothing; the single second after it reaches 3600
        // s and starts request 2.
        clock.advance(3599s);
        QCOMPARE(network.started, 1);
        clock.advance(1s);
        QCOMPARE(network.started, 2);
        // The second check must have ended before the next hour, or that one is skipped.
        QTRY_COMPARE(logCount(upToDate), checksDone + 1);
        // A check still running when the hour strikes again is not doubled.
        feed.hold = true;
        // The first hour starts request 3, which the feed holds. The second comes with no event
        // loop run in between, so the timeout cannot have ended that check, and the count stays at
        // 3 instead of 4.
        clock.advance(3600s);
        clock.advance(3600s);
        QCOMPARE(network.started, 3);
    }

    void startUpWithoutUsableFeed_data() {
        QTest::addColumn<QString>("feedUrl");
        QTest::addColumn<QString>("expectedLog");
        QTest::newRow("empty: off") << ""
                                    << "Update checks are off";
        QTest::newRow("not a web address") << "ftp://senvo.example/appcast.xml"
                                           << "AutoUpdater initialization failed: ";
    }
    void startUpWithoutUsableFeed() {
        QFETCH(QString, feedUrl);
        QFETCH(QString, expectedLog);
        CountingNetwork network;
        auto timer = std::make_unique<DrivenTimer>();
        auto& clock = *timer;
        UpdateChecker checker(network, std::move(timer), testOptions());
        // Neither address may make start-up fail: waitFor would rethrow an exception here, but the
        // outcome is just a log line.
        QCoro::waitFor(senvo::initAutoUpdater(checker, feedUrl));
        QVERIFY(logHas(expectedLog));
        // Two hours would be two calls if the schedule had been started, so a count of zero shows
        // that no checks are scheduled either.
        clock.advance(7200s);
        QCOMPARE(network.started, 0);
    }

    void menuChannel_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("expectedRequests");
        QTest::newRow("checkForUpdates") << "checkForUpdates" << 1;
        QTest::newRow("other methods do nothing") << "openSettings" << 0;
    }
    void menuChannel() {
        QFETCH(QString, method);
        QFETCH(int, expectedRequests);
        AppcastServer feed;
        feed.body = feedOf(item("1.4.0.7"));
        CountingNetwork network;
        UpdateChecker checker(network, std::make_unique<DrivenTimer>(), testOptions());
        checker.setFeedUrl(QUrl(feed.url()));
        senvo::AutoUpdaterMenuChannel channel(checker);

        auto call = channel.handleMethodCall(method);
        QCoro::waitFor(call);
        // Answered only after the check: its outcome is already shown.
        QCOMPARE(feed.requests, expectedRequests);
        // The feed offers the installed version, so a check that runs leaves one toast saying so.
        // One column therefore serves for both requests and toasts.
        QCOMPARE(toastTitles().size(), expectedRequests);
    }

    void repeatedMenuClicksRunOneCheck() {
        AppcastServer feed;
        feed.body = feedOf(item("1.5.0.1"));
        CountingNetwork network;
        UpdateChecker checker(network, std::make_unique<DrivenTimer>(), testOptions());
        checker.setFeedUrl(QUrl(feed.url()));
        senvo::AutoUpdaterMenuChannel channel(checker);

        // The two clicks are not awaited, so the third call arrives while the first check is
        // running. It must join that check: one request and one opened page for three calls.
        channel.checkForUpdates();
        channel.checkForUpdates();
        QCoro::waitFor(channel.handleMethodCall(QStringLiteral("checkForUpdates")));
        QCOMPARE(network.started, 1);
        QTRY_COMPARE(opened.size(), 1);
        // Once answered, the next click checks again.
        QCoro::waitFor(channel.handleMethodCall(QStringLiteral("checkForUpdates")));
        QCOMPARE(network.started, 2);
        // The same version opens the page again, since the once-per-version rule for background
        // toasts does not hold back a check the user asked for.
        QCOMPARE(opened.size(), 2);
    }
};

QTEST_MAIN(UpdateCheckerTest)
#include "tst_update_checker.moc"
