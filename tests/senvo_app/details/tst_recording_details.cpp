// The recording details page in the real client, signed in against the devserver: opened from
// the history's "Senden", edited against the real database, submitted for training (with the
// devserver's refusal and the retry), a copy saved through the save dialog, and the faults
// (missing or junk audio, a row deleted while shown, leaving and switching recordings).
// Screenshots of the page in both themes go to artifacts/.
#include "core/authenticated_core.h"
#include "signed_in_client.h"
#include "startup.h"

#include "support/devserver_fixture.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/app_database.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/recording_file_store/recording_file_store.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

// Xlib last: its macros break Qt headers included after it.
#include "x11_pointer.h"
#include "x11_test_display.h"

using namespace senvo;
using namespace std::chrono_literals;
using senvo::testing::runTask;

namespace {

const QString submitPath = QStringLiteral("/main/v1/submit_for_training");

} // namespace

class RecordingDetailsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::SignedInClient> client;
    X11TestDisplay input;
    X11Pointer pointer{input};

    AuthenticatedCore& core() { return client->core(); }
    RecordingsDao& dao() { return core().storage.database->recordingsDao(); }
    RecordingDetailsBloc& details() { return *core().recordingDetailsBloc; }
    RecordingDetailsController* controller() { return details().controller(); }
    testing::DevServerFixture& server() { return client->server(); }
    QQuickItem* shown(const QString& name) { return client->shown(name); }

    Recording insert(const QString& text, const QByteArray& audio,
                     std::optional<QString> edited = std::nullopt,
                     QDateTime createdAt = QDateTime::currentDateTime()) {
        auto entry = RecordingsTableCompanion::insert(
            CloudRecordingId{QStringLiteral("local")}, core().storage.appSession.id,
            QStringLiteral("general-de"), text, RecordingStatus::waiting, RecordingFileType::flac,
            1234ms, std::nullopt, edited);
        entry.createdAt = createdAt;
        const Recording stored = runTask(dao().insertRecording(entry));
        if (!audio.isEmpty()) {
            QFile file(audioPath(stored));
            if (!file.open(QIODevice::WriteOnly) || file.write(audio) != audio.size())
                qFatal("cannot write the audio file");
        }
        return stored;
    }
    QString audioPath(const Recording& r) {
        return runTask(core().storage.recordingFileStore->getRecordingPath(r.fileReference()));
    }
    Recording stored(const Recording& r) { return runTask(dao().getRecording(r.id)).value(); }

    // As "Senden" does it: the tile's signal, handled by the page that lists it (the history, or
    // the home page's list).
    void open(const Recording& r, NavigationPage from = NavigationPage::History) {
        core().navigationBloc->changePage(from);
        QQuickItem* tile = nullptr;
        const auto findTile = [&] {
            for (auto* t : client->allShown(QStringLiteral("recordingTile")))
                if (t->property("recordingId").toString() == r.id.value)
                    tile = t;
            return tile != nullptr;
        };
        QTRY_VERIFY(shown(QStringLiteral("historyList")));
        // Older rows lie beyond the list's fold, where it makes no tiles: scroll through it.
        QQuickItem* list = shown(QStringLiteral("historyList"));
        QTRY_VERIFY(list->property("count").toInt() > 0);
        for (int row = 0; row < list->property("count").toInt() && !findTile(); ++row) {
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                      Q_ARG(int, 2 /* ListView.Contain */));
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(findTile(), 5000);
        QMetaObject::invokeMethod(tile, "sendRequested", Q_ARG(QString, r.id.value));
        QTRY_VERIFY(controller() && controller()->recordingId() == r.id.value);
        QTRY_VERIFY(shown(QStringLiteral("recordingInfo")));
        QCOMPARE(core().navigationBloc->recordingId(), r.id.value);
    }
    // The page's back action.
    void leave() {
        core().navigationBloc->goBack();
        details().clearData();
    }
    void click(QQuickItem* item) {
        QVERIFY(item);
        client->layOut();
        pointer.clickCentre(item);
    }
    // What a window manager does when the user clicks the window (this X server has none).
    void focusWindow() {
        XSetInputFocus(input.get(), client->window().winId(), RevertToParent, CurrentTime);
        XSync(input.get(), False);
        QTRY_COMPARE(QGuiApplication::focusWindow(), &client->window());
    }
    // "Kopie speichern", then the save dialog's name field once the dialog stands still.
    QQuickItem* openSaveDialog() {
        click(shown(QStringLiteral("saveCopyButton")));
        QQuickItem* field = nullptr;
        if (!QTest::qWaitFor([&] { return (field = shown(QStringLiteral("fileNameTextField"))); },
                             5000))
            return nullptr;
        QTest::qWait(400);
        return field;
    }
    // A shown button of the save dialog by its text (the dialog names none of its buttons).
    QQuickItem* dialogButton(const QString& text, QQuickItem* from = nullptr) {
        QQuickItem* item = from ? from : client->window().contentItem();
        if (!item->isVisible())
            return nullptr;
        if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = dialogButton(text, child))
                return found;
        return nullptr;
    }
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void screenshot(const QString& name) {
        QTest::qWait(100);
        client->saveScreenshot(name + QStringLiteral(".png"));
    }
    QString themeName() {
        return client->settings().appSettings.value()->themeMode == AppThemeMode::dark
                   ? QStringLiteral("dark")
                   : QStringLiteral("light");
    }

private slots:
    void initTestCase() {
        QVERIFY(input.get());
        client = std::make_unique<testing::SignedInClient>();
        client->start({.themeMode = AppThemeMode::light});
    }
    // Opening, leaving and switching pages leaves no binding that reads a controller or player
    // that is gone.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError"))); }
    void cleanup() {
        if (controller())
            leave();
        server().clearFaults();
    }
    void cleanupTestCase() { client.reset(); }

    // A burst of keys writes once, 250 ms after the last; clearing stores an empty edit that the
    // history shows as an empty entry; a key just before leaving is still written.
    void editsAreSavedOnceAfterTheBurst() {
        const Recording r = insert(QStringLiteral("Befund"), testing::makeFlac(1.0));
        open(r);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(controller()->initialText(), QStringLiteral("Befund"));
        auto* field = shown(QStringLiteral("transcriptField"));
        QVERIFY(field);
        auto* textInput = field->property("input").value<QQuickItem*>();
        QVERIFY(textInput);
        textInput->forceActiveFocus();
        QTest::keyClick(&client->window(), Qt::Key_End, Qt::ControlModifier);

        QList<std::optional<QString>> edits;
        QElapsedTimer sinceLastKey;
        qint64 delay = -1;
        auto watch = dao().streamRecording(r.id).listen([&](const std::optional<Recording>& row) {
            if (row && row->editedText && (edits.isEmpty() || edits.last() != row->editedText)) {
                edits << row->editedText;
                delay = sinceLastKey.elapsed();
            }
        });
        for (const char key : QByteArray(" gut")) {
            QTest::keyClick(&client->window(), key);
            sinceLastKey.start();
            QTest::qWait(120);
        }
        QVERIFY(edits.isEmpty());
        QTRY_COMPARE(edits.size(), 1);
        QCOMPARE(edits.first(), std::optional<QString>(QStringLiteral("Befund gut")));
        QVERIFY2(delay >= 240, qPrintable(QString::number(delay)));
        QTest::qWait(400);
        QCOMPARE(edits.size(), 1);

        QTest::keyClick(&client->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&client->window(), Qt::Key_Backspace);
        QTRY_COMPARE(edits.size(), 2);
        QCOMPARE(edits.last(), std::optional<QString>(QString()));
        auto& model = *core().recordingsModel();
        const int row = model.indexOfId(r.id.value);
        QTRY_COMPARE(model.data(model.index(row), RecordingsModel::DisplayTextRole).toString(),
                     QString());

        QTest::keyClick(&client->window(), 'z');
        leave();
        QVERIFY(!controller());
        QTRY_COMPARE(stored(r).editedText, std::optional<QString>(QStringLiteral("z")));
    }

    // Either list loads the recording it was asked for, also when a details page was left by
    // the logo (which keeps the last recording loaded): edits must reach the chosen row.
    void sendOpensTheChosenRecording_data() {
        QTest::addColumn<NavigationPage>("from");
        QTest::newRow("history") << NavigationPage::History;
        QTest::newRow("home") << NavigationPage::Home;
    }
    void sendOpensTheChosenRecording() {
        QFETCH(NavigationPage, from);
        const Recording earlier = insert(QStringLiteral("Erster Befund"), testing::makeFlac(1.0));
        const Recording chosen = insert(QStringLiteral("Zweiter Befund"), testing::makeFlac(1.0));
        open(earlier, from);
        if (QTest::currentTestFailed())
            return;
        core().navigationBloc->changePage(NavigationPage::Home);
        open(chosen, from);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(controller()->initialText(), QStringLiteral("Zweiter Befund"));
    }

    // The refused upload shows the backend's reason; "Erneut versuchen" sends again, the row
    // turns submitted with the training id and the page shows the status line.
    void submitsForTrainingAfterARefusal_data() {
        QTest::addColumn<AppThemeMode>("theme");
        QTest::newRow("light") << AppThemeMode::light;
        QTest::newRow("dark") << AppThemeMode::dark;
    }
    void submitsForTrainingAfterARefusal() {
        QFETCH(AppThemeMode, theme);
        client->setTheme(theme);
        const QByteArray audio = testing::makeFlac(1.0);
        const Recording r =
            insert(QStringLiteral("Lunge frei"), audio, QStringLiteral("Lunge beidseits frei"),
                   QDateTime(QDate(2025, 3, 7), QTime(9, 30)));
        server().clearRequests();
        server().script({.path = submitPath, .status = 503, .reason = QStringLiteral("Wartung")});
        open(r);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(controller()->audioPlayer());
        QVERIFY(
            shown(QStringLiteral("recordingInfo"))
                ->property("text")
                .toString()
                .startsWith(QStringLiteral("Erstellt am 07. März 2025, 09:30, Dauer: 1234 ms")));

        click(shown(QStringLiteral("submitButton")));
        QTRY_VERIFY(shown(QStringLiteral("submitErrorAlert")));
        QCOMPARE(shown(QStringLiteral("submitErrorAlert"))->property("subtitle").toString(),
                 QStringLiteral("Failed to submit recording for training: 503, Wartung"));
        QCOMPARE(stored(r).status, RecordingStatus::waiting);
        screenshot(QStringLiteral("details-submit-error-") + themeName());

        click(shown(QStringLiteral("submitRetryButton")));
        QTRY_VERIFY(shown(QStringLiteral("trainingStatusText")));
        QCOMPARE(shown(QStringLiteral("trainingStatusText"))->property("text").toString(),
                 QStringLiteral("Zum Training freigegeben"));
        const Recording after = stored(r);
        QCOMPARE(after.status, RecordingStatus::submitted);
        QVERIFY(!after.cloudRecordingId.value.isEmpty());
        QVERIFY(after.cloudRecordingId.value != QStringLiteral("local"));
        screenshot(QStringLiteral("details-submitted-") + themeName());

        const auto requests = server().requestsTo(submitPath);
        QCOMPARE(requests.size(), 2);
        const auto& parts = requests.last().parts;
        QStringList names;
        for (const auto& p : parts)
            names << p.name;
        QCOMPARE(names, QStringList({"model", "generated_text", "user_edited_text",
                                     "transcript_requested_at", "file"}));
        QCOMPARE(parts[0].value, QStringLiteral("general-de"));
        QCOMPARE(parts[1].value, QStringLiteral("Lunge frei"));
        QCOMPARE(parts[2].value, QStringLiteral("Lunge beidseits frei"));
        QCOMPARE(parts[3].value, QStringLiteral("2025-03-07T09:30:00.000"));
        QCOMPARE(parts[4].fileName, std::optional<QString>(QStringLiteral("recording.flac")));
        QCOMPARE(parts[4].contentType, QStringLiteral("audio/flac"));
        QCOMPARE(parts[4].size, audio.size());
        QVERIFY(requests.last().body.contains(audio));
        client->setTheme(AppThemeMode::light);
    }

    // Without its audio file the player keeps its progress indicator, the rest works, and the
    // submission stops with its toast before any request.
    void missingAudioFile() {
        const Recording r = insert(QStringLiteral("ohne Datei"), {});
        server().clearRequests();
        open(r);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(1000);
        QVERIFY(!controller()->audioPlayer());
        QVERIFY(shown(QStringLiteral("playerProgress")));
        click(shown(QStringLiteral("submitButton")));
        QTRY_VERIFY(
            testing::toastTitles().contains(QStringLiteral("Aufzeichnungsdatei nicht gefunden.")));
        QTRY_VERIFY(shown(QStringLiteral("submitErrorAlert")));
        QVERIFY(server().requestsTo(submitPath).isEmpty());
    }

    // Junk in place of the audio: the progress indicator stays, editing still saves.
    void junkAudioFile() {
        const Recording r = insert(QStringLiteral("Rauschen"), QByteArray(4096, 'x'));
        open(r);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(1500);
        QVERIFY(!controller()->audioPlayer());
        QVERIFY(shown(QStringLiteral("playerProgress")));
        controller()->onTextChanged(QStringLiteral("trotzdem"));
        QTRY_COMPARE(stored(r).editedText, std::optional<QString>(QStringLiteral("trotzdem")));
    }

    // A row deleted while it is shown: the page keeps the last row.
    void rowDisappearsWhileShown() {
        const Recording r = insert(QStringLiteral("gleich weg"), testing::makeFlac(0.5));
        open(r);
        if (QTest::currentTestFailed())
            return;
        const QString info = shown(QStringLiteral("recordingInfo"))->property("text").toString();
        RecordingsTableCompanion byId;
        byId.id = r.id;
        QCOMPARE(runTask(dao().deleteRecording(byId)), 1);
        QTest::qWait(500);
        QVERIFY(controller());
        QCOMPARE(shown(QStringLiteral("recordingInfo"))->property("text").toString(), info);
        QVERIFY(shown(QStringLiteral("submitButton")));
    }

    // Playing in both themes; leaving the page ends the player; opening another recording
    // closes the first controller, whose pending save is still written.
    void playingLeavingAndSwitching() {
        const Recording a = insert(QStringLiteral("erste"), testing::makeFlac(3.0));
        const Recording b = insert(QStringLiteral("zweite"), testing::makeFlac(1.0));
        for (const auto theme : {AppThemeMode::light, AppThemeMode::dark}) {
            client->setTheme(theme);
            open(a);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(shown(QStringLiteral("playButton")));
            click(shown(QStringLiteral("playButton")));
            QTRY_VERIFY(controller()->audioPlayer()->playing());
            QTRY_VERIFY(shown(QStringLiteral("pauseButton")));
            QTRY_VERIFY(controller()->audioPlayer()->progress() > 0.1);
            screenshot(QStringLiteral("details-playing-") + themeName());
            QPointer<RecordingAudioPlayer> player = controller()->audioPlayer();
            leave();
            QTRY_VERIFY(player.isNull());
        }
        client->setTheme(AppThemeMode::light);

        open(a);
        if (QTest::currentTestFailed())
            return;
        QPointer<RecordingDetailsController> first = controller();
        first->onTextChanged(QStringLiteral("noch offen"));
        open(b);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(controller() != first);
        QCOMPARE(controller()->initialText(), QStringLiteral("zweite"));
        QTRY_VERIFY(first.isNull());
        QCOMPARE(stored(a).editedText, std::optional<QString>(QStringLiteral("noch offen")));
        QCOMPARE(stored(b).editedText, std::nullopt);

        // Played to its end: the slider back at the start and the play button again.
        QTRY_VERIFY(shown(QStringLiteral("playButton")));
        click(shown(QStringLiteral("playButton")));
        QTRY_VERIFY(shown(QStringLiteral("pauseButton")));
        QTRY_VERIFY(shown(QStringLiteral("playerSlider"))->property("value").toDouble() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("playButton")), 5000);
        QCOMPARE(shown(QStringLiteral("playerSlider"))->property("value").toDouble(), 0.0);
        QCOMPARE(shown(QStringLiteral("playerTime"))->property("text").toString(),
                 QStringLiteral("0:00:00 / 0:00:01"));
    }

    // In a wide window the text uses the whole width; the training section stops at 800.
    void trainingSectionIsAtMost800Wide() {
        const Recording r = insert(QStringLiteral("Breites Fenster"), testing::makeFlac(1.0),
                                   QStringLiteral("Ein Befund, der im breiten Fenster über die "
                                                  "ganze Breite läuft."));
        for (const auto theme : {AppThemeMode::light, AppThemeMode::dark}) {
            client->setTheme(theme);
            open(r);
            if (QTest::currentTestFailed())
                return;
            // As wide as the screen leaves room for right of the window.
            client->client().appCore->platform.window.resize(1000, 700);
            QTRY_VERIFY(client->window().width() > 850);
            QQuickItem* column = shown(QStringLiteral("recordingDetailsColumn"));
            QQuickItem* training = shown(QStringLiteral("trainingSection"));
            QVERIFY(column && training);
            QTRY_VERIFY2(column->width() > 800, qPrintable(QString::number(column->width())));
            QTRY_COMPARE(training->width(), 800.0);
            QCOMPARE(training->mapToItem(column, QPointF()).x(), 0.0);
            QTRY_VERIFY(shown(QStringLiteral("playButton")));
            screenshot(QStringLiteral("details-wide-") + themeName());
            leave();
        }
        client->setTheme(AppThemeMode::light);
    }

    // The copy is offered under its name in the documents folder: Enter in the save dialog
    // writes it byte for byte. A typed name of a file that exists asks first: cancelling keeps
    // the file, "Ersetzen" replaces it.
    void savesACopy() {
        const QByteArray audio = testing::makeFlac(0.7);
        const Recording r = insert(QStringLiteral("Kopie"), audio, std::nullopt,
                                   QDateTime(QDate(2025, 3, 7), QTime(23, 50)));
        const QString name =
            QStringLiteral("senvo-recording-2025-03-07-") + r.id.value + QStringLiteral(".flac");
        QCOMPARE(RecordingDetailsController::suggestedFileName(r), name);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir().mkpath(folder);
        const QString target = folder + "/" + name;
        QFile::remove(target);
        open(r);
        if (QTest::currentTestFailed())
            return;
        focusWindow();

        QQuickItem* field = openSaveDialog();
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), name);
        screenshot(QStringLiteral("details-save-dialog-") + themeName());
        click(dialogButton(QStringLiteral("Speichern")));
        QTRY_VERIFY(QFile::exists(target));
        QCOMPARE(contentOf(target), audio);
        QTRY_VERIFY(!shown(QStringLiteral("fileNameTextField")));

        const QString existing = folder + QStringLiteral("/befund-kopie.flac");
        for (const bool replace : {false, true}) {
            QFile older(existing);
            QVERIFY(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
            older.write("older");
            older.close();

            field = openSaveDialog();
            QVERIFY(field);
            click(field);
            QTRY_VERIFY(field->hasActiveFocus());
            input.key(XK_Control_L, true);
            input.tap(XK_a);
            input.key(XK_Control_L, false);
            QVERIFY(input.type(QStringLiteral("befund-kopie.flac")));
            QTRY_COMPARE(field->property("text").toString(), QStringLiteral("befund-kopie.flac"));
            click(dialogButton(QStringLiteral("Speichern")));
            QTRY_VERIFY(shown(QStringLiteral("confirmModalButton")));
            QVERIFY(shown(QStringLiteral("infoModalMessage"))
                        ->property("text")
                        .toString()
                        .contains(QStringLiteral("befund-kopie.flac")));
            QCOMPARE(contentOf(existing), QByteArray("older"));
            QTest::qWait(400); // the modal slides in
            if (replace)
                screenshot(QStringLiteral("details-replace-confirmation-") + themeName());
            click(shown(replace ? QStringLiteral("confirmModalButton")
                                : QStringLiteral("cancelModalButton")));
            QTRY_VERIFY(!shown(QStringLiteral("confirmModalButton")));
            if (replace)
                QTRY_COMPARE(contentOf(existing), audio);
            else
                QCOMPARE(contentOf(existing), QByteArray("older"));
        }
    }
};

int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    RecordingDetailsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recording_details.moc"
