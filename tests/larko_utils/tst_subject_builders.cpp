/*
 * Creates small QML scenes around the builder types and checks that their bindings follow values
 * added from C++. Each test hands the subject's observable in as an initial property, adds values,
 * and reads the result back from the root object. In both tests the subjects are declared before
 * the engine and the engine before the root, so the root is destroyed first and the subjects last.
 */
#include "larko_utils/data_subject/data_subject.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Larko_UtilsPlugin)

// Views redraw from subjects through DataSubjectBuilder and CombinedDataSubjectBuilder.
class SubjectBuildersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& qml,
                                    const QVariantMap& props) {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        // Broken QML leaves the component not ready. The errors are logged and null is returned,
        // which stops the test at its QVERIFY(root).
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // The properties are set before the bindings are first evaluated, so the scene never runs
        // without its subject. The caller owns the object.
        return std::unique_ptr<QObject>(component.createWithInitialProperties(props));
    }

private slots:
    void singleSubjectRedrawsOnEveryValue() {
        larko::DataSubject<std::optional<QString>> subject(QStringLiteral("a"));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/")); // where the static QML modules live
        auto root = create(engine, R"(
            import QtQuick
            import Larko.Utils
            DataSubjectBuilder {
                property int draws: 0
                property string shown: value === null ? "nothing" : value
                onValueChanged: draws++
            })",
                           {{"subject", QVariant::fromValue<QObject*>(subject.observable())}});
        QVERIFY(root);
        QCOMPARE(root->property("shown").toString(), QStringLiteral("a"));
        // Creation may already have counted a change, so the test measures from here: two adds
        // must give exactly two more.
        const int before = root->property("draws").toInt();
        subject.add(QStringLiteral("b"));
        subject.add(QStringLiteral("b")); // an equal value redraws too
        QCOMPARE(root->property("draws").toInt(), before + 2);
        subject.add(std::nullopt);
        QCOMPARE(root->property("shown").toString(), QStringLiteral("nothing"));
    }

    void combinedPairsEachUpdateWithTheOthersLatest() {
        larko::DataSubject<int> first(1);
        larko::DataSubject<QString> second(QStringLiteral("x"));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/")); // where the static QML modules live
        auto root = create(engine, R"(
            import QtQuick
            import Larko.Utils
            CombinedDataSubjectBuilder {
                property string shown: hasPair ? first + second : ""
            })",
                           {{"firstSubject", QVariant::fromValue<QObject*>(first.observable())},
                            {"secondSubject", QVariant::fromValue<QObject*>(second.observable())}});
        QVERIFY(root);
        QCOMPARE(root->property("shown").toString(), QStringLiteral("1x"));
        // The new 2 is paired with the "x" kept from the other side; adding "y" next then pairs
        // with that 2, giving "2y".
        first.add(2);
        QCOMPARE(root->property("shown").toString(), QStringLiteral("2x"));
        second.add(QStringLiteral("y"));
        QCOMPARE(root->property("shown").toString(), QStringLiteral("2y"));
        root->setProperty("secondSubject", QVariant::fromValue<QObject*>(nullptr));
        QVERIFY(!root->property("visible").toBool()); // no pair: nothing shown
    }
};

QTEST_MAIN(SubjectBuildersTest)
#include "tst_subject_builders.moc"
