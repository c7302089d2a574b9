/*
 * Checks that a list model keeps up with a bounded log history by inserting and removing rows,
 * without resetting. The model copies the lines that exist when it is built and then follows
 * announcements that arrive through the event loop. The tests therefore wait with QTRY_COMPARE
 * after appending, and look closely at announcements that were queued before the copy was made.
 */
#include "larko_utils/log/log_history_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace larko;

namespace {

// Reads through data() and rowCount(), so the comparisons cover what a view would be shown.
QStringList rows(const LogHistoryModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), LogHistoryModel::LineRole).toString();
    return out;
}

} // namespace

class LogHistoryModelTest : public QObject {
    Q_OBJECT

private slots:
    void followsAppendsAndDropsTheOldestWhenFull() {
        LogHistory history(3);
        history.append(QStringLiteral("a"));
        // Delivers the announcement of "a" before the model exists, so the model can only know
        // that line from its copy.
        QCoreApplication::processEvents();
        LogHistoryModel model(history);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows(model), QStringList{"a"});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &LogHistoryModel::countChanged);

        history.append(QStringLiteral("b"));
        history.append(QStringLiteral("c"));
        QTRY_COMPARE(inserted.count(), 2);
        // Argument 1 of rowsInserted is the first new row: c lands at row 2.
        QCOMPARE(inserted.at(1).at(1).toInt(), 2);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(model.count(), 3);

        // Full: the new line is one row at the end, the oldest one row removed at the front.
        history.append(QStringLiteral("d"));
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 3);
        // d is inserted at row 3 before row 0 is removed, so the model holds four rows for a
        // moment although the capacity is 3.
        QCOMPARE(inserted.at(2).at(1).toInt(), 3);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(removed.at(0).at(2).toInt(), 0);
        QCOMPARE(rows(model), (QStringList{"b", "c", "d"}));
        QCOMPARE(rows(model), history.lines());

        history.clear();
        QTRY_COMPARE(model.count(), 0);
        QCOMPARE(removed.count(), 2);
        // Clearing is a single removal of rows 0 to 2.
        QCOMPARE(removed.at(1).at(2).toInt(), 2);
        history.append(QStringLiteral("e"));
        QTRY_COMPARE(rows(model), QStringList{"e"});
        QCOMPARE(resets.count(), 0);
        // b and c give two, d gives two as the count goes 3, 4, 3, and clear and e give one each.
        QCOMPARE(counts.count(), 6); // b, c, d (insert and drop), clear, e
        QCOMPARE(model.roleNames().value(LogHistoryModel::LineRole), QByteArray("line"));
    }

    // Announcements still queued when the model copies the lines are already in the copy.
    void announcementsQueuedBeforeTheCopyAreNotAppliedTwice_data() {
        QTest::addColumn<QStringList>("appended");
        QTest::addColumn<bool>("clearedAfter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("appends") << QStringList{"a", "b"} << false << QStringList{"a", "b"};
        // With room for three, the copy is already "b c d"; applying the four queued appends again
        // would repeat lines.
        QTest::newRow("appends and a drop")
            << QStringList{"a", "b", "c", "d"} << false << QStringList{"b", "c", "d"};
        QTest::newRow("cleared") << QStringList{"a", "b"} << true << QStringList{};
    }
    void announcementsQueuedBeforeTheCopyAreNotAppliedTwice() {
        QFETCH(QStringList, appended);
        QFETCH(bool, clearedAfter);
        QFETCH(QStringList, expected);
        LogHistory history(3);
        for (const auto& line : appended)
            history.append(line);
        if (clearedAfter)
            history.clear();
        LogHistoryModel model(history);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Delivers the announcements queued before the copy, which must change nothing.
        QCoreApplication::processEvents();
        QCOMPARE(rows(model), expected);

        // Skipping must end with the copied lines: a line added afterwards still has to appear.
        history.append(QStringLiteral("z"));
        expected << QStringLiteral("z");
        // Applies the capacity to the expected list too: "b c d z" becomes "c d z".
        while (expected.size() > 3)
            expected.removeFirst();
        QTRY_COMPARE(rows(model), expected);
    }

    void linesFromAnotherThreadArriveInOrder() {
        LogHistory history(50);
        LogHistoryModel model(history);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The thread appends through a reference, so history must outlive it; being declared
        // later, worker is destroyed first.
        std::unique_ptr<QThread> worker(QThread::create([&history] {
            for (int i = 0; i < 500; ++i)
                history.append(QString::number(i));
        }));
        worker->start();
        // The UI thread logs meanwhile too.
        for (int i = 0; i < 100; ++i)
            history.append(QStringLiteral("ui %1").arg(i));
        QVERIFY(worker->wait(10000));
        // How the two threads interleave differs from run to run, so the model is compared with
        // the history itself and not with a fixed list.
        QTRY_COMPARE(rows(model), history.lines());
        QCOMPARE(model.count(), 50);
    }

    void capacityBelowOneIsRejected() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LogHistory(0));
    }
};

QTEST_GUILESS_MAIN(LogHistoryModelTest)
#include "tst_log_history_model.moc"
