/*
 * Checks that applying a new list to keyed rows turns into the expected row insertions, removals
 * and data changes, and leaves the model holding exactly that list. Lists are written as short
 * texts, which items() parses and text() writes back, so that table rows stay readable. SignalLog
 * records what the model announces, while Qt's model tester checks that each signal fits the
 * model's state. Fixed cases pin down exact signals, and seeded random lists then check the end
 * result over many successive applies.
 */
#include "larko_utils/models/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace larko;

namespace {

struct Item {
    QString key;
    int value = 1;
    QString note; // shows in no role

    // Compares note as well, so items that differ only there are unequal although no role shows
    // it.
    bool operator==(const Item&) const = default;
};

// Rows written as "a b=2 c": key, optionally "=" and a value (1 when left out).
std::vector<Item> items(const QString& text) {
    std::vector<Item> out;
    // Skipping empty parts makes an empty text give no rows rather than one row with an empty key.
    for (const auto& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto parts = word.split(QLatin1Char('='));
        // "b=2" splits into two parts and gives key b with value 2; "b" has one part and gets 1.
        out.push_back({parts[0], parts.size() > 1 ? parts[1].toInt() : 1, {}});
    }
    return out;
}

// The reverse of items(): {a, 1} becomes "a" and {b, 2} becomes "b=2". The note is left out, so
// comparing texts says nothing about it.
QString text(const std::vector<Item>& rows) {
    QStringList words;
    for (const auto& row : rows)
        words << (row.value == 1 ? row.key
                                 : row.key + QLatin1Char('=') + QString::number(row.value));
    return words.join(QLatin1Char(' '));
}

// A small list model whose storage and change signals are left to the KeyedRows member; it only
// maps items to roles. The flag chooses whether rows gets a function naming the changed roles or
// an empty one, so both ways of announcing changes can be tested.
class ItemsModel : public KeyedListModel {
public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole };

    explicit ItemsModel(bool withChangedRoles)
        : rows(
              *this, [](const Item& i) { return i.key; },
              withChangedRoles ? KeyedRows<Item, QString>::ChangedRoles(changedRoles)
                               : KeyedRows<Item, QString>::ChangedRoles()) {}

    QVariant data(const QModelIndex& index, int role) const override {
        // Turns away invalid and out-of-range indexes, so rows.at() is only asked for a row that
        // exists.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        const auto& item = rows.at(index.row());
        switch (role) {
        case KeyRole:
            return item.key;
        case ValueRole:
            return item.value;
        default:
            return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override {
        return {{KeyRole, "key"}, {ValueRole, "value"}};
    }

    // An empty result means that nothing a view can see has changed: items differing in note alone
    // give {}, and the new item is then stored without a dataChanged signal.
    static QList<int> changedRoles(const Item& before, const Item& after) {
        return before.value == after.value ? QList<int>{} : QList<int>{ValueRole};
    }

    KeyedRows<Item, QString> rows;
};

// Every structural and data signal of a model, in the order sent.
struct SignalLog {
    QStringList events;

    // The callbacks hold this and have no context object that would end the connections, so the
    // log must not be copied or moved, and the model must not signal after the log is gone.
    explicit SignalLog(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             events << QStringLiteral("inserted %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             events << QStringLiteral("removed %1-%2").arg(first).arg(last);
                         });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& top, const QModelIndex& bottom) {
                events << QStringLiteral("changed %1-%2").arg(top.row()).arg(bottom.row());
            });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this] { events << QStringLiteral("reset"); });
        // Moves and layout changes are recorded so that a model using them in place of a removal
        // and an insertion would fail the comparison.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this] { events << QStringLiteral("moved"); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged,
                         [this] { events << QStringLiteral("layout"); });
    }
};

} // namespace

class KeyedListModelTest : public QObject {
    Q_OBJECT

private slots:
    // The events fix the order as well as the ranges: removals from the back to the front, then
    // insertions from the front to the back, then value changes. Row numbers are those valid at
    // the moment of each signal, so removing from the back leaves the lower numbers untouched, and
    // changes use the final positions.
    void appliesListsAsRowChanges_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("rows"); // when it differs from `after`

        QTest::newRow("first fill") << ""
                                    << "a b c" << QStringList{"inserted 0-2"} << "";
        QTest::newRow("insert at front") << "b c"
                                         << "a b c" << QStringList{"inserted 0-0"} << "";
        QTest::newRow("insert in the middle") << "a d"
                                              << "a b c d" << QStringList{"inserted 1-2"} << "";
        QTest::newRow("insert at end") << "a b"
                                       << "a b c" << QStringList{"inserted 2-2"} << "";
        // Each number counts the rows inserted before it: a at 0 gives "a b d", c at 2 gives "a b
        // c d", and e lands at 4.
        QTest::newRow("inserts in three runs")
            << "b d"
            << "a b c d e" << QStringList{"inserted 0-0", "inserted 2-2", "inserted 4-4"} << "";
        QTest::newRow("remove one") << "a b c"
                                    << "a c" << QStringList{"removed 1-1"} << "";
        // d and e go first as 3-4, so a and b are still at 0-1 when their turn comes.
        QTest::newRow("removals in runs, back to front")
            << "a b c d e f"
            << "c f" << QStringList{"removed 3-4", "removed 0-1"} << "";
        QTest::newRow("remove all") << "a b"
                                    << "" << QStringList{"removed 0-1"} << "";
        QTest::newRow("change one") << "a b c"
                                    << "a b=2 c" << QStringList{"changed 1-1"} << "";
        // The unchanged c at row 2 splits the changes into 0-1 and 3-3.
        QTest::newRow("neighbouring changes in one range")
            << "a b c d"
            << "a=3 b=3 c d=3" << QStringList{"changed 0-1", "changed 3-3"} << "";
        QTest::newRow("same list") << "a b=2 c"
                                   << "a b=2 c" << QStringList{} << "";
        // Keeping a, b and c in place costs one removal and one insertion of d; a move is not
        // announced as such.
        QTest::newRow("last to front")
            << "a b c d"
            << "d a b c" << QStringList{"removed 3-3", "inserted 0-0"} << "";
        QTest::newRow("first to end")
            << "a b c d"
            << "b c d a" << QStringList{"removed 0-0", "inserted 3-3"} << "";
        QTest::newRow("swap") << "a b"
                              << "b a" << QStringList{"removed 0-0", "inserted 1-1"} << "";
        // c is inserted with value 5 already in it, so no change signal follows.
        QTest::newRow("moved row keeps its new value")
            << "a b c"
            << "c=5 a b" << QStringList{"removed 2-2", "inserted 0-0"} << "";
        // Removing c and then a leaves "b d"; inserting x at 0 and e at 3 gives "x b d e", and
        // only then is b announced as changed, at its new row 1.
        QTest::newRow("mixed") << "a b c d"
                               << "x b=2 d e"
                               << QStringList{"removed 2-2", "removed 0-0", "inserted 0-0",
                                              "inserted 3-3", "changed 1-1"}
                               << "";
        // The second b does not overwrite the first: one is inserted before a, the other after it
        // with its own value.
        QTest::newRow("repeated key is a row of its own")
            << "a"
            << "b a b=5" << QStringList{"inserted 0-0", "inserted 2-2"} << "";
        // Only one a is wanted, and the later one stays: x and the first a go together as 0-1,
        // then z is inserted after the survivor.
        QTest::newRow("repeated key, both still wanted once")
            << "x a a"
            << "a z" << QStringList{"removed 0-1", "inserted 1-1"} << "";
        QTest::newRow("repeated key goes") << "a b a"
                                           << "b a" << QStringList{"removed 0-0"} << "";
    }
    void appliesListsAsRowChanges() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, events);
        QFETCH(QString, rows);

        ItemsModel model(false);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.rows.apply(items(before));
        // Attached after the first apply, so filling the model with the starting list is not
        // recorded.
        SignalLog log(model);
        QSignalSpy counts(&model, &KeyedListModel::countChanged);

        model.rows.apply(items(after));

        QCOMPARE(log.events, events);
        const QString expected = rows.isEmpty() ? after : rows;
        QCOMPARE(text(model.rows.rows()), expected);
        QCOMPARE(model.count(), static_cast<int>(items(expected).size()));
        // Announced once per apply and only if the size differs: the "mixed" case removes two rows
        // and inserts two, so 4 stays 4 and no signal is expected.
        QCOMPARE(counts.count(), model.count() == static_cast<int>(items(before).size()) ? 0 : 1);
        for (int row = 0; row < model.count(); ++row) {
            const QString key = model.rows.at(row).key;
            const auto first = std::find_if(model.rows.rows().begin(), model.rows.rows().end(),
                                            [&](const Item& i) { return i.key == key; });
            // For a repeated key the first row is expected: in "b a b=5" the key at row 2 is
            // looked up as 0.
            QCOMPARE(model.rows.indexOf(key), first - model.rows.rows().begin());
            QCOMPARE(model.get(row).value(QStringLiteral("key")), key);
        }
        QCOMPARE(model.rows.indexOf(QStringLiteral("gone")), -1);
    }

    void changesAreAnnouncedInTheirRoles() {
        ItemsModel model(true);
        model.rows.apply(items("a b"));
        SignalLog log(model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // A change in no role is kept but not announced.
        auto next = items("a b");
        next[1].note = QStringLiteral("seen");
        model.rows.apply(next);
        QCOMPARE(log.events, QStringList{});
        QCOMPARE(model.rows.at(1).note, QStringLiteral("seen"));

        next[0].value = 7;
        // next still carries the note stored before, so row 0 is the only difference.
        model.rows.apply(next);
        QCOMPARE(log.events, QStringList{"changed 0-0"});
        // Argument 2 of dataChanged is the list of roles, which must name the value role alone.
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{ItemsModel::ValueRole});
        QCOMPARE(model.data(model.index(0), ItemsModel::ValueRole), QVariant(7));
    }

    void getOfAMissingRowIsEmpty() {
        ItemsModel model(false);
        model.rows.apply(items("a"));
        QCOMPARE(model.get(0), (QVariantMap{{"key", "a"}, {"value", 1}}));
        QVERIFY(model.get(1).isEmpty());
        // A row of -1 and a row one past the end both give an empty map.
        QVERIFY(model.get(-1).isEmpty());
    }

    // Shuffled, thinned and grown lists, some with a repeated key: the rows end as the list,
    // through consistent signals (the tester checks each one), without a reset.
    void randomListsEndAsGiven_data() {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds repeat the same lists on each run, so a failing row can be run again by its
        // seed.
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomListsEndAsGiven() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        ItemsModel model(true);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The same model is kept for all rounds, so each list is applied on top of the previous
        // one.
        for (int round = 0; round < 30; ++round) {
            // Each of the 200 keys is left out with a chance of one in three and gets a value from
            // 0 to 2, so neighbouring rounds share many keys but differ in scattered gaps and
            // values.
            std::vector<Item> next;
            for (int key = 0; key < 200; ++key)
                if (random.bounded(3) != 0)
                    next.push_back({QString::number(key), random.bounded(3), {}});
            // Now and then a repeated key.
            if (random.bounded(4) == 0 && !next.empty())
                next.push_back(next[random.bounded(static_cast<quint32>(next.size()))]);
            // Move a few rows elsewhere.
            for (int swaps = random.bounded(4); swaps > 0 && next.size() > 1; --swaps)
                std::swap(next[random.bounded(static_cast<quint32>(next.size()))],
                          next[random.bounded(static_cast<quint32>(next.size()))]);
            model.rows.apply(next);
            QCOMPARE(text(model.rows.rows()), text(next));
        }
        QCOMPARE(resets.count(), 0);
    }
};

QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "tst_keyed_list_model.moc"
