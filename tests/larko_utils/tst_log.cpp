/*
 * Checks that logged lines end up in a shared, bounded history with registered secrets replaced by
 * "[redacted]", whether they come from logLine(), Qt's own message functions or another thread.
 * History and secrets belong to the whole process, so init() empties the history before each test,
 * and the tests withdraw the secrets they register.
 */
#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace larko;

class LogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { LogHistory::shared().clear(); }

    void linesReachTheHistory() {
        logLine(QStringLiteral("Recording stopped, path: /tmp/a.flac"));
        QCOMPARE(LogHistory::shared().lines().last(),
                 QStringLiteral("Recording stopped, path: /tmp/a.flac"));
    }

    void secretsAreRedacted_data() {
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("token") << QStringList{"tok-123456"} << "Bearer tok-123456 sent"
                               << "Bearer [redacted] sent";
        QTest::newRow("twice") << QStringList{"hunter22"} << "hunter22/hunter22"
                               << "[redacted]/[redacted]";
        // The short secret is registered first and begins the long one; replacing it first would
        // leave "[redacted]efgh".
        QTest::newRow("overlapping, longest first")
            << QStringList{"abcd", "abcdefgh"} << "x abcdefgh y"
            << "x [redacted] y";
        // Registering three characters has no effect, so the line passes unchanged.
        QTest::newRow("too short to register") << QStringList{"abc"} << "abc"
                                               << "abc";
        QTest::newRow("inside json") << QStringList{"s3cr3t-token"} << R"({"token":"s3cr3t-token"})"
                                     << R"({"token":"[redacted]"})";
    }
    void secretsAreRedacted() {
        QFETCH(QStringList, secrets);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        for (const auto& s : secrets)
            LogRedaction::registerSecret(s);
        logLine(line);
        // Withdrawn before the comparison, because a failing QCOMPARE returns at once and would
        // leave the secrets active for later tests.
        for (const auto& s : secrets)
            LogRedaction::unregisterSecret(s);
        QCOMPARE(LogHistory::shared().lines().last(), expected);
    }

    void qtMessagesAreRedactedToo() {
        installLogMessageHandler();
        LogRedaction::registerSecret(QStringLiteral("pa55word!"));
        qWarning("login with pa55word!");
        LogRedaction::unregisterSecret(QStringLiteral("pa55word!"));
        // Passing null puts Qt's default handler back, again before the comparison can return
        // early.
        qInstallMessageHandler(nullptr);
        QCOMPARE(LogHistory::shared().lines().last(), QStringLiteral("login with [redacted]"));
    }

    void historyIsBounded() {
        for (int i = 0; i < LogHistory::defaultCapacity + 10; ++i)
            logLine(QString::number(i));
        const auto lines = LogHistory::shared().lines();
        QCOMPARE(lines.size(), LogHistory::defaultCapacity);
        // Ten lines more than fit are logged, so "0" to "9" are dropped and "10" is the oldest
        // left.
        QCOMPARE(lines.first(), QStringLiteral("10"));
    }

    void otherThreadsMayLog() {
        QCoreApplication::sendPostedEvents(); // announcements of the earlier tests
        QSignalSpy spy(&LogHistory::shared(), &LogHistory::lineAppended);
        auto* thread = QThread::create([] { logLine(QStringLiteral("from worker")); });
        thread->start();
        QVERIFY(thread->wait(5000));
        delete thread;
        // The worker has ended, but its announcement may still be queued for this thread;
        // QTRY_COMPARE runs the event loop until it arrives.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("from worker"));
        QCOMPARE(LogHistory::shared().lines().last(), QStringLiteral("from worker"));
    }
};

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
