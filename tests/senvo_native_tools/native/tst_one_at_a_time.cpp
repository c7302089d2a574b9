#include "native/one_at_a_time.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <optional>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// Flows that each hold the turn for a while and note when they got it.
struct Line {
    OneAtATime turns;
    QStringList order;
    int arrived = 0;
    int holding = 0;
    int mostHolding = 0;
    std::vector<QCoro::Task<>> flows;

    void arrive(const QString& name, std::chrono::milliseconds hold) {
        ++arrived;
        flows.push_back(take(name, hold));
    }
    [[nodiscard]] QCoro::Task<> take(QString name, std::chrono::milliseconds hold) {
        const auto turn = co_await turns.waitForTurn();
        order << name;
        mostHolding = std::max(mostHolding, ++holding);
        co_await QCoro::sleepFor(hold);
        --holding;
    }
};

// Takes the turn into `slot`, to be given back by resetting it.
[[nodiscard]] QCoro::Task<> takeInto(OneAtATime& turns, std::optional<OneAtATime::Turn>& slot) {
    slot.emplace(co_await turns.waitForTurn());
}

} // namespace

class OneAtATimeTest : public QObject {
    Q_OBJECT

private slots:
    // Waiters a, b and c arrive (ms after a slow holder took the turn; 0: at once, in that order)
    // while the holder works; d arrives the moment the holder lets go. The turn passes in the
    // order of arrival, one holder at a time, and nobody overtakes a waiter.
    void turnsPassInArrivalOrder_data() {
        QTest::addColumn<QList<int>>("arrivals");
        QTest::newRow("together") << QList<int>{0, 0, 0};
        QTest::newRow("in order") << QList<int>{3, 9, 14};
        QTest::newRow("reversed") << QList<int>{14, 9, 3};
        QTest::newRow("within one poll interval") << QList<int>{6, 2, 4};
        QTest::newRow("across poll intervals") << QList<int>{21, 4, 33};
    }
    void turnsPassInArrivalOrder() {
        QFETCH(QList<int>, arrivals);
        const QStringList names{"a", "b", "c"};
        Line line;
        QObject arrivalsContext; // goes before the line: no late arrival outlives it
        std::optional<OneAtATime::Turn> holder;
        QCoro::waitFor(takeInto(line.turns, holder));
        for (int i = 0; i < 3; ++i) {
            if (arrivals[i] == 0)
                line.arrive(names[i], 15ms);
            else
                QTimer::singleShot(arrivals[i], &arrivalsContext,
                                   [&line, name = names[i]] { line.arrive(name, 15ms); });
        }
        QTRY_COMPARE(line.arrived, 3);
        QTest::qWait(25); // the holder is slow: everybody waits a while
        QCOMPARE(line.order, QStringList{});

        holder.reset();
        line.arrive("d", 0ms);
        QCoreApplication::processEvents(); // the next waiter has the turn at once, not on a poll
        QCOMPARE(line.order.size(), 1);

        QTRY_COMPARE(line.order.size(), 4);
        std::vector<int> byArrival(3);
        std::iota(byArrival.begin(), byArrival.end(), 0);
        std::stable_sort(byArrival.begin(), byArrival.end(),
                         [&](int x, int y) { return arrivals[x] < arrivals[y]; });
        QStringList expected;
        for (const int i : byArrival)
            expected << names[i];
        expected << "d";
        QCOMPARE(line.order, expected);
        QCOMPARE(line.mostHolding, 1);
        QTRY_COMPARE(line.holding, 0);
    }

    // A free turn is taken without a trip through the event loop, and is free again afterwards.
    void freeTurnIsTakenAtOnce() {
        OneAtATime turns;
        std::optional<OneAtATime::Turn> slot;
        auto first = takeInto(turns, slot);
        QVERIFY(slot.has_value());
        slot.reset();
        auto second = takeInto(turns, slot);
        QVERIFY(slot.has_value());
    }
};

QTEST_GUILESS_MAIN(OneAtATimeTest)
#include "tst_one_at_a_time.moc"
