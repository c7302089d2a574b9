// The models as QML sees them: role names usable as delegates' required properties, the status
// enum, and the tile properties' change signals.
#include "models/hid_devices_model.h"
#include "models/recordings_model.h"
#include "qml_plugins.h"

#include "db/app/app_database.h"
#include "db/app/app_sessions_dao.h"
#include "db/app/recordings_dao.h"

#include "../../support/wait_for.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// Builds an object from inline QML; the caller owns it. The properties are passed at creation
// because required ones must be set before the object is complete. On failure it returns null and
// prints the component's errors as a warning, which itself fails the test through init().
std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& qml,
                                const QVariantMap& properties) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/tst_models_qml/Test.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object)
        qWarning().noquote() << component.errorString();
    return object;
}

// Calls Instantiator's objectAt() by name through the meta-object, as Qt offers no public C++
// class for it. The result stays null if the call fails, and the object still belongs to the
// instantiator.
QObject* objectAt(QObject* instantiator, int index) {
    QObject* object = nullptr;
    QMetaObject::invokeMethod(instantiator, "objectAt", Q_RETURN_ARG(QObject*, object),
                              Q_ARG(int, index));
    return object;
}

} // namespace

class ModelsQmlTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;

private slots:
    void init() {
        // The pattern matches any text, even an empty one, so every warning, such as a QML binding
        // error, fails the test. Qt drops these patterns after each test function, hence the call
        // in init().
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
        engine = std::make_unique<QQmlEngine>();
        // Lets the engine find the Senvo.App module that the inline QML imports.
        engine->addImportPath(QStringLiteral(SENVO_QML_IMPORT_DIR));
    }
    // The objects made by a test are its locals, so they are gone before their engine is.
    void cleanup() { engine.reset(); }

    void recordingDelegatesGetTheirRoles() {
        // Declared before the database, so that the database is destroyed first and the directory
        // is removed after it.
        QTemporaryDir dir;
        AppDatabase db(std::make_shared<DatabaseConnection>(dir.filePath("test.sqlite")));
        const auto session = testing::runTask(db.appSessionsDao().insertAppSession());
        auto& dao = db.recordingsDao();
        auto e = RecordingsTableCompanion::insert(
            CloudRecordingId{QStringLiteral("c")}, session.id, QStringLiteral("general"),
            QStringLiteral("erkannt"), RecordingStatus::submitted, RecordingFileType::flac, 2500ms,
            RecordingId{QStringLiteral("r1")});
        // A fixed early time gives the tile a known value to compare and puts this row ahead of
        // the recording inserted later.
        e.createdAt = QDateTime::fromSecsSinceEpoch(100);
        testing::runTask(dao.insertRecording(e));
        RecordingsModel model(dao.streamRecordings());
        // The stream delivers its rows asynchronously, so the event loop must run before the list
        // is built on them.
        QTRY_COMPARE(model.count(), 1);

        // Each required property must be filled from a role of the same name; a missing role makes
        // QML complain and the test fail. editedText is a var so that null, meaning no edit, stays
        // distinct from a string.
        auto list = create(*engine, R"(
import QtQml
import QtQml.Models
import Senvo.App
Instantiator {
    delegate: QtObject {
        required property string recordingId
        required property string displayText
        required property string generatedText
        required property var editedText
        required property int status
        required property string modelName
        required property double durationMs
        required property date createdAt
        required property date updatedAt
        required property string fileType
        required property string extension
        readonly property bool submitted: status === RecordingsModel.Status.submitted
        readonly property bool hasEdit: editedText !== null
    }
}
)",
                           {{QStringLiteral("model"), QVariant::fromValue(&model)}});
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 1);
        QObject* tile = objectAt(list.get(), 0);
        QVERIFY(tile);
        QCOMPARE(tile->property("recordingId").toString(), QStringLiteral("r1"));
        QCOMPARE(tile->property("displayText").toString(), QStringLiteral("erkannt"));
        QCOMPARE(tile->property("submitted").toBool(), true);
        // The recording was inserted without an edit, so the role must arrive in QML as a real
        // null, not as an empty string.
        QCOMPARE(tile->property("hasEdit").toBool(), false);
        QCOMPARE(tile->property("durationMs").toDouble(), 2500.0);
        QCOMPARE(tile->property("createdAt").toDateTime(), QDateTime::fromSecsSinceEpoch(100));
        QCOMPARE(tile->property("extension").toString(), QStringLiteral("flac"));

        // A newer dictation: one more delegate, the first one untouched.
        testing::runTask(dao.insertRecording(RecordingsTableCompanion::insert(
            CloudRecordingId{QStringLiteral("c")}, session.id, QStringLiteral("general"),
            QStringLiteral("neu"), RecordingStatus::waiting, RecordingFileType::flac, 1s)));
        QTRY_COMPARE(list->property("count").toInt(), 2);
        // Comparing the pointers shows that the first delegate was kept; a model reset would have
        // created it anew.
        QCOMPARE(objectAt(list.get(), 0), tile);
        QCOMPARE(objectAt(list.get(), 1)->property("displayText").toString(),
                 QStringLiteral("neu"));
        QCOMPARE(objectAt(list.get(), 1)->property("submitted").toBool(), false);
    }

    void deviceTileFollowsTheConnectedDevices() {
        larko::DataSubject<QVariantMap> connected;
        HidDevicesModel model(connected);
        // The typed property only works if HidDevicesModel is registered in Senvo.App. The
        // bindings read the model's properties, so they follow a new device only if its change
        // signals are emitted.
        auto tile = create(*engine, R"(
import QtQml
import Senvo.App
QtObject {
    required property HidDevicesModel devices
    readonly property string subtitle: devices.hasConnectedDevice
        ? "Bereit zum Diktieren" : "Kein unterstütztes Diktiergerät erkannt"
    readonly property string chip: devices.connectedDeviceName
    readonly property int rows: devices.count
}
)",
                           {{QStringLiteral("devices"), QVariant::fromValue(&model)}});
        QVERIFY(tile);
        QCOMPARE(tile->property("subtitle").toString(),
                 QStringLiteral("Kein unterstütztes Diktiergerät erkannt"));
        // The default list is counted here before any device is connected.
        QCOMPARE(tile->property("rows").toInt(), 1);
        connected.add({{QStringLiteral("2321:3100"), true}});
        // No waiting is needed: add() updates the model, and its signal re-evaluates the binding
        // before the call returns.
        QCOMPARE(tile->property("subtitle").toString(), QStringLiteral("Bereit zum Diktieren"));
        QCOMPARE(tile->property("chip").toString(), QStringLiteral("Philips SpeechMike III"));
        // An empty map means that nothing is connected any more, so the name has to go back to
        // empty and the chip with it.
        connected.add({});
        QCOMPARE(tile->property("chip").toString(), QString());
    }
};

QTEST_MAIN(ModelsQmlTest)
#include "tst_models_qml.moc"
