/*
 * Checks the two ways in which C++ state and operations reach QML: a property that notifies on
 * each new value of a subject, and a coroutine whose result arrives in JavaScript as an outcome
 * object. CounterBloc offers both, and the tests create small QML objects that bind to its count
 * or call bump(). A failing operation still resolves with succeeded set to false and the error
 * text. Depending on the chosen route, it is also logged or passed to the uncaught-error handler.
 */
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/property_feed.h"
#include "larko_utils/log/log.h"

#include <QCoro/QCoroQml>
#include <QCoro/QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <stdexcept>

// Refers to the statically linked plugin, so that the linker keeps it and "import Larko.Utils" can
// be resolved.
Q_IMPORT_QML_PLUGIN(Larko_UtilsPlugin)

// A controller as views see it: a subject behind a notifying property, and an operation that
// views await.
class CounterBloc : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The subscription has to be stored, since dropping it would end the notifications.
    CounterBloc() { feed_ = larko::notifyOnEach(counter, this, &CounterBloc::countChanged); }

    larko::DataSubject<int> counter{0};
    // Reads the subject directly, with no second copy that could fall out of step with it.
    int count() const { return counter.value(); }

    // Succeeds after a turn of the event loop, or fails with `error` when one is given; a
    // failure no view handles also goes to the uncaught-error handler.
    Q_INVOKABLE QCoro::QmlTask bump(const QString& error, bool unhandled) {
        return larko::toQmlTask(bumpLater(error), QStringLiteral("CounterBloc.bump"),
                                unhandled ? larko::FailureRoute::uncaught
                                          : larko::FailureRoute::log);
    }

signals:
    void countChanged();

private:
    // Takes the text by value: the coroutine goes on after its caller has returned, when a
    // reference could be dangling.
    [[nodiscard]] QCoro::Task<> bumpLater(QString error) {
        QTimer timer;
        timer.start(1);
        // Suspends until the timer fires, so success and failure both come after bump() has
        // returned to QML.
        co_await timer;
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        counter.add(counter.value() + 1);
    }

    // Declared after counter and so destroyed before it, which ends the listening while the
    // subject still exists.
    larko::Subscription feed_;
};

class QmlFacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& qml, CounterBloc& bloc) {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        // Faulty QML is printed and gives a null pointer, which the tests catch with
        // QVERIFY(root).
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        return std::unique_ptr<QObject>(
            component.createWithInitialProperties({{"bloc", QVariant::fromValue(&bloc)}}));
    }

private slots:
    void initTestCase() {
        // Both registrations come before any engine loads QML: the first lets scripts use the task
        // returned by bump(), the second lets "required property CounterBloc bloc" name its type.
        QCoro::Qml::registerTypes();
        qmlRegisterUncreatableType<CounterBloc>("Test.Faces", 1, 0, "CounterBloc", {});
    }

    void propertyNotifiesOnEveryPublicationButNotTheReplay() {
        CounterBloc bloc;
        QSignalSpy spy(&bloc, &CounterBloc::countChanged);
        QCOMPARE(spy.count(), 0);
        bloc.counter.add(1);
        bloc.counter.add(1); // an equal value speaks too
        QCOMPARE(spy.count(), 2);
        QCOMPARE(bloc.count(), 1);
    }

    void bindingsRedrawFromTheProperty() {
        // bloc, engine and root are destroyed in reverse order, so the QML object goes before its
        // engine and both before the bloc they use.
        CounterBloc bloc;
        QQmlEngine engine;
        auto root = create(engine, R"(
            import QtQml
            import Test.Faces
            QtObject {
                required property CounterBloc bloc
                property string shown: "count " + bloc.count
            })",
                           bloc);
        QVERIFY(root);
        QCOMPARE(root->property("shown").toString(), QStringLiteral("count 0"));
        bloc.counter.add(5);
        // The binding is evaluated again within add(), through the notify signal, so no waiting is
        // needed.
        QCOMPARE(root->property("shown").toString(), QStringLiteral("count 5"));
    }

    void viewsAwaitAnOutcome_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("unhandled");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("uncaught");
        QTest::addColumn<QString>("logged");
        QTest::newRow("success") << QString() << false << true << 1 << QStringList() << QString();
        QTest::newRow("success, unhandled if failing")
            << QString() << true << true << 1 << QStringList() << QString();
        // A failure on the log route leaves a line with " failed: " after the origin and does not
        // reach the handler; the next row goes to the handler instead and expects no log line.
        QTest::newRow("failure the view handles")
            << QStringLiteral("backend unreachable") << false << false << 0 << QStringList()
            << QStringLiteral("CounterBloc.bump failed: backend unreachable");
        QTest::newRow("failure no view handles")
            << QStringLiteral("backend unreachable") << true << false << 0
            << QStringList{QStringLiteral("CounterBloc.bump: backend unreachable")} << QString();
    }

    void viewsAwaitAnOutcome() {
        QFETCH(QString, error);
        QFETCH(bool, unhandled);
        QFETCH(bool, succeeded);
        QFETCH(int, count);
        QFETCH(QStringList, uncaught);
        QFETCH(QString, logged);
        QStringList reported;
        larko::UncaughtErrors::setHandler([&](const QString& origin, std::exception_ptr e) {
            reported << origin + QStringLiteral(": ") + larko::UncaughtErrors::describe(e);
        });
        // The handler refers to the local reported list, and a failing check returns early, so the
        // guard removes it on each way out.
        const auto restoreHandler = qScopeGuard([] { larko::UncaughtErrors::setHandler({}); });
        // The history is shared, so without clearing it a line from an earlier data row could
        // satisfy the check at the end.
        larko::LogHistory::shared().clear();
        CounterBloc bloc;
        QQmlEngine engine;
        // Lets the engine find modules that are compiled into the resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
        auto root = create(engine, R"(
            import QtQml
            import Larko.Utils
            import Test.Faces
            QtObject {
                required property CounterBloc bloc
                property bool done: false
                property bool succeeded: false
                property string errorText: ""
                function start(error, unhandled) {
                    bloc.bump(error, unhandled).then(outcome => {
                        succeeded = outcome.succeeded
                        errorText = outcome.errorText
                        done = true
                    })
                }
            })",
                           bloc);
        QVERIFY(root);
        // The parameters of the QML function are untyped, so both arguments travel as QVariant.
        QMetaObject::invokeMethod(root.get(), "start", Q_ARG(QVariant, error),
                                  Q_ARG(QVariant, unhandled));
        QTRY_VERIFY(root->property("done").toBool());
        QCOMPARE(root->property("succeeded").toBool(), succeeded);
        // The view gets the bare exception message without the origin, and an empty text on
        // success.
        QCOMPARE(root->property("errorText").toString(), error);
        // bumpLater() throws before it adds, so a failure leaves the count at 0.
        QCOMPARE(bloc.count(), count);
        QCOMPARE(reported, uncaught);
        QCOMPARE(larko::LogHistory::shared().lines().contains(logged), !logged.isEmpty());
    }
};

QTEST_MAIN(QmlFacesTest)
#include "tst_qml_faces.moc"
