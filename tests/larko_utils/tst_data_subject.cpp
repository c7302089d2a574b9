/*
 * Drives a subject that remembers its latest value, and a plain stream controller, through
 * listening, cancelling, errors and closing. A new listener is first handed the remembered value
 * and then each later one, while the controller only passes on what is added after listening.
 * Results are compared directly after add(), with no turn of the event loop, so delivery has to
 * happen inside the call. Registration lives in the returned Subscription, which the tests
 * therefore keep in a variable for as long as they want to hear values.
 */
#include "larko_utils/data_subject/data_subject.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <stdexcept>

using larko::DataSubject;
using larko::StreamController;
using larko::Subscription;

class DataSubjectTest : public QObject {
    Q_OBJECT

private slots:
    void newListenerGetsLatestValueFirst() {
        DataSubject<int> subject(0);
        subject.add(1);
        subject.add(2);
        QList<int> seen;
        auto sub = subject.listen([&](int v) { seen << v; });
        subject.add(3);
        QCOMPARE(seen, (QList<int>{2, 3}));
        QCOMPARE(subject.value(), 3);
    }

    void equalValueStillNotifies() {
        DataSubject<QString> subject(QStringLiteral("a"));
        int calls = 0;
        auto sub = subject.listen([&](const QString&) { ++calls; });
        subject.add(QStringLiteral("a"));
        subject.add(QStringLiteral("a"));
        // One replay plus two additions of the same "a" make 3; a subject that skipped equal
        // values would stop at 1.
        QCOMPARE(calls, 3);
    }

    void optionalSubjectStartsEmpty() {
        DataSubject<std::optional<int>> subject(std::nullopt);
        QList<std::optional<int>> seen;
        // nullopt counts as a value here, so the replay delivers it and seen starts with an empty
        // entry.
        auto sub = subject.stream().listen([&](const std::optional<int>& v) { seen << v; });
        subject.add(5);
        subject.add(std::nullopt);
        QCOMPARE(seen, (QList<std::optional<int>>{std::nullopt, 5, std::nullopt}));
    }

    void cancelledSubscriptionHearsNothing() {
        DataSubject<int> subject(0);
        int calls = 0;
        {
            auto sub = subject.listen([&](int) { ++calls; });
        }
        Subscription moved;
        {
            auto sub = subject.listen([&](int) { ++calls; });
            // The registration passes to moved, and sub dies empty at the end of the block, so
            // cancelling has to work through the new owner.
            moved = std::move(sub);
        }
        moved.cancel();
        // Cancelling twice has to be harmless.
        moved.cancel();
        subject.add(1);
        QCOMPARE(calls, 2); // the two replays only
    }

    void listenerMayCancelAnotherWhileBeingCalled() {
        DataSubject<int> subject(0);
        // Declared before first because that listener's callback refers to it, and is already run
        // with 0 before second is assigned.
        Subscription second;
        QList<QString> calls;
        auto first = subject.listen([&](int v) {
            calls << QStringLiteral("first %1").arg(v);
            if (v == 1)
                second.cancel();
        });
        second = subject.listen([&](int v) { calls << QStringLiteral("second %1").arg(v); });
        // The first listener cancels the second in the middle of this delivery, so "second 1" must
        // not follow "first 1".
        subject.add(1);
        subject.add(2);
        QCOMPARE(calls, (QList<QString>{"first 0", "second 0", "first 1", "first 2"}));
    }

    void closeEndsStreamAndRefusesValues() {
        DataSubject<int> subject(7);
        bool done = false;
        auto sub = subject.stream().listen([](int) {}, {}, [&] { done = true; });
        subject.close();
        QVERIFY(done);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, subject.add(8));
        // The refused 8 leaves the last accepted value readable.
        QCOMPARE(subject.value(), 7);
        bool lateDone = false;
        // Listening after close() gives the done callback at once and no replay of 7.
        auto late = subject.stream().listen([](int) { QFAIL("closed stream delivered"); }, {},
                                            [&] { lateDone = true; });
        QVERIFY(lateDone);
    }

    void streamControllerErrorsAndCancelHook() {
        StreamController<int> controller;
        int listens = 0, cancels = 0;
        controller.setOnListen([&] { ++listens; });
        controller.setOnCancel([&] { ++cancels; });
        QString error;
        QList<int> values;
        auto a = controller.stream().listen([&](int v) { values << v; },
                                            [&](std::exception_ptr e) {
                                                try {
                                                    std::rethrow_exception(e);
                                                } catch (const std::exception& ex) {
                                                    error = ex.what();
                                                }
                                            });
        auto b = controller.stream().listen([](int) {});
        // Two listeners but one call: the hook marks the change from none to some.
        QCOMPARE(listens, 1);
        controller.addError(std::make_exception_ptr(std::runtime_error("broken report")));
        controller.add(9); // the stream stays open after an error
        QCOMPARE(error, QStringLiteral("broken report"));
        QCOMPARE(values, QList<int>{9});
        a.cancel();
        // The cancel hook waits for the last listener, so a leaving while b remains gives 0.
        QCOMPARE(cancels, 0);
        b.cancel();
        QCOMPARE(cancels, 1);
        QVERIFY(!controller.hasListener());
    }

    void subscriptionOutlivingControllerIsHarmless() {
        Subscription sub;
        {
            StreamController<int> controller;
            sub = controller.stream().listen([](int) {});
        }
        // The controller is already destroyed here, so cancel() must cope without it.
        sub.cancel();
        QVERIFY(!sub.isActive());
    }
};

QTEST_GUILESS_MAIN(DataSubjectTest)
#include "tst_data_subject.moc"
