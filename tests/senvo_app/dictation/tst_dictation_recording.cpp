/*
 * Takes dictations from start to stored row without a microphone, a desktop or, but for one test,
 * a server: the recorder follows a script, the backend answers from a queue, the native side is a
 * fake and time is a manual clock, while the database and the audio files are real. `init` builds
 * a new controller on these parts before each test. A test queues the backend's and the native
 * side's answers first, records for some length of clock time, stops, and then checks statuses,
 * toasts, log lines, native calls and rows. Rows come through a database stream and pastes may
 * follow the stop, so those checks usually poll. The last tests put a `DictationBloc` on the same
 * parts.
 */
#include "blocs/dictation_bloc.h"
#include "blocs/dictation_recording_controller.h"
#include "blocs/outbox_bloc.h"

#include "dictation_fakes.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_key_value_store.h"
#include "support/log_lines.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "fakes/fake_native_tools_platform.h"
#include "larko_components/toast/toast_center.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "senvo_native_tools/native/senvo_native_tools.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace senvo;
using namespace std::chrono_literals;
using senvo::testing::FakeTranscripts;
using senvo::testing::logCount;
using senvo::testing::logHas;
using senvo::testing::RecorderScript;
using senvo::testing::runTask;
using senvo::testing::ScriptedRecorder;
using senvo::testing::toastSubtitles;
using senvo::testing::toastTitles;
using Status = DictationRecordingStatus;

// The macro specialises a Qt template, so it has to stand at global scope, ahead of the anonymous
// namespace, and needs the qualified name.
Q_DECLARE_METATYPE(senvo::DictationRecordingStatus)

namespace {

// How long each standing toast stays by itself, in milliseconds (0: until closed).
QList<int> toastAutoCloseMs() {
    // The toast model is read as text, so the numbers are parsed back. A text that is no number
    // would turn into 0, the same value as a toast that stays until it is closed.
    QList<int> values;
    for (const QString& text : testing::toastTexts(larko::ToastCenter::AutoCloseMsRole))
        values << text.toInt();
    return values;
}

// The backend's usual successful answer. Tests push copies of it into the queue and later compare
// the row's model and text, and the pasted or copied text, with this one object.
const MainCreateTranscriptResult transcript{QStringLiteral("senvo-de-1"),
                                            QStringLiteral("Befund unauffällig.")};

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration, with `init` before
// and `cleanup` after each one and each data row. Members are destroyed in reverse order, so the
// controller goes before the paste service, the native side and the script it works with.
class DictationRecordingTest : public QObject {
    Q_OBJECT

    QTemporaryDir support;
    // Opened on the temporary folder `support`, which lasts for the whole run. Files written by
    // one test are therefore still there for the next, which is why tests with an outbox choose
    // folder names of their own.
    std::unique_ptr<StorageProviderBloc> provider;
    SignedInStorage storage;
    // One object for the whole run, because the recorders keep a reference to it and the parts'
    // factory captures the fixture. A test can change it after the controller exists and the
    // recorder in use follows. `devices` and `preWarms` are not reset by `init`: the tests that
    // depend on them set them first.
    RecorderScript script;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<FakeTranscripts> transcripts;
    std::unique_ptr<FakeSenvoNativeToolsPlatform> nativeSide;
    std::unique_ptr<AutoPasteService> paste;
    std::unique_ptr<DictationRecordingController> controller;
    // Statuses of the controller built by `init`, in order and with repetitions. `useOutbox` ends
    // this listening, so tests that call it look at rows, toasts and files instead.
    QList<Status> statuses;
    // The latest full list from the database stream, replaced on each emission and not appended
    // to. It changes only while events are processed, hence the polling in most checks on its
    // size.
    std::vector<Recording> rows;
    QStringList copied; // what went to the clipboard
    // The controller asks for this through a function, so a test can still switch it after `init`
    // has built the controller.
    bool onlyIntoStartWindow = true;
    larko::Subscription statusSubscription;
    larko::Subscription rowSubscription;

    // Gives a controller the fixture's own objects, by position. The paste service goes in by
    // reference and the functions capture the fixture, so a controller must be gone before these
    // are replaced. The outbox is not set here; `useOutbox` adds it, and another test swaps in a
    // real gateway as the transcripts.
    DictationRecordingController::Parts parts() {
        return {storage.database,
                storage.appSession,
                storage.recordingFileStore,
                transcripts,
                *paste,
                [this] { return std::make_unique<ScriptedRecorder>(script); },
                clock,
                [this](const QString& text) { copied << text; },
                [this] { return onlyIntoStartWindow; }};
    }

    // Every paste asked of the native side, whichever way.
    std::size_t pastesAsked() const {
        // Which of the two calls is made depends on the test's preparation: where an id was given
        // for `focusedWindow` the text goes out with `pasteIntoWindow`, elsewhere with
        // `autoPasteText`. The sum counts from the start of the test, as `init` makes a new native
        // side.
        return nativeSide->callsTo(QStringLiteral("autoPasteText")).size() +
               nativeSide->callsTo(QStringLiteral("pasteIntoWindow")).size();
    }

    // The toast's button with this label, pressed.
    static void pressToastButton(int row, const QString& label) {
        // A button is run by its place in the list of labels: with "Kopieren" and "Einfügen" on
        // the toast, "Einfügen" is action 1.
        auto& center = larko::ToastCenter::shared();
        const auto index = center.index(row);
        const QStringList labels =
            center.data(index, larko::ToastCenter::ActionLabelsRole).toStringList();
        // A missing label would give index -1 below. The macro returns from this helper alone, so
        // the test is marked as failed but its remaining lines still run.
        QVERIFY2(labels.contains(label), qPrintable(labels.join(u',')));
        center.runAction(center.data(index, larko::ToastCenter::IdRole).toInt(),
                         static_cast<int>(labels.indexOf(label)));
    }

    // Looked up on each call because `useOutbox` replaces the controller. A kept reference would
    // point into the old one.
    DictationController& recorder() { return controller->dictationController(); }

    // A recording that has run for `length` on the manual clock.
    RecordingId record(std::chrono::milliseconds length, DictationRecordingController& c) {
        // Waits for the start to finish before moving the clock, so that the whole of `length`
        // falls into the recording. The controller passed in has to use the fixture's clock, as
        // those made from `parts()` do; no real time passes here.
        const auto id = RecordingId::generate();
        runTask(c.startRecording(id, std::nullopt));
        clock->advance(length);
        return id;
    }
    RecordingId record(std::chrono::milliseconds length) { return record(length, *controller); }

    // Stops without awaiting the stop; `done` turns true once it has finished.
    void stopInBackground(bool isKeyUpEvent, bool& done) {
        // The lambda is a coroutine and takes what it needs as parameters, not as captures:
        // parameters are copied into the coroutine's frame, whereas captures would die with the
        // temporary lambda at the end of this statement. The controller and `done` are still
        // references, so callers wait for `done` before they return. A stop that throws leaves
        // `done` false, and that wait then fails.
        larko::runDetached(
            [](DictationRecordingController& c, bool keyUp, bool& finished) -> QCoro::Task<> {
                auto stopping = c.stopRecording(keyUp);
                co_await std::move(stopping);
                finished = true;
            }(*controller, isKeyUpEvent, done),
            QStringLiteral("stop in background"));
    }

    // Repeats the folder layout of the recording store, so tests can check the file on disk, and
    // the path named in the log, without asking the store itself.
    QString audioFile(const RecordingId& id) const {
        return support.filePath(
            QStringLiteral("recording_file_store/recordings/%1.flac").arg(id.value));
    }

    // Checks that nothing of a recording is left: a block or an id that stayed behind would refuse
    // or confuse the next start. As in the other helpers, a failed check ends this function and
    // not the calling test.
    void expectIdle() {
        QVERIFY(!recorder().isRecording().value());
        QVERIFY(!controller->isStartBlocked());
        QVERIFY(!controller->isStopBlocked());
        QVERIFY(!controller->currentRecordingId());
    }

    // The controller anew, keeping its dictations in `outbox`.
    void useOutbox(OutboxBloc& outbox) {
        // The status subscription belongs to the old controller, so it is cancelled before that
        // one is destroyed. The outbox is a local of the test and the controller keeps a pointer
        // to it, which is why these tests drop the controller as their last step.
        auto withOutbox = parts();
        withOutbox.outbox = &outbox;
        statusSubscription.cancel();
        controller = std::make_unique<DictationRecordingController>(withOutbox);
    }

private slots:
    // The order counts: the clock, the transcripts and the paste service must exist before
    // `parts()` hands them on, and the lists are emptied before the listeners are attached, so
    // that nothing already received is lost.
    void init() {
        provider = StorageProviderBloc::create(support.path());
        storage = runTask(prepareSignedInStorage(*provider));
        // Must be zero before the controller is built below, because that already creates the
        // first recorder. The script's other fields are reset one by one since the object itself,
        // with its streams, lives on.
        script.created = 0;
        script.starts.clear();
        script.levelIntervals.clear();
        script.nextStartError.clear();
        script.stopWithoutPath = false;
        script.stopLatency = 0ms;
        script.recordedSeconds = 1.0;
        clock = std::make_shared<ManualClock>();
        transcripts = std::make_shared<FakeTranscripts>();
        nativeSide = std::make_unique<FakeSenvoNativeToolsPlatform>();
        paste = std::make_unique<AutoPasteService>(*nativeSide);
        controller = std::make_unique<DictationRecordingController>(parts());
        statuses.clear();
        rows.clear();
        copied.clear();
        onlyIntoStartWindow = true;
        statusSubscription = controller->status.listen([this](Status s) { statuses << s; });
        rowSubscription = storage.database->recordingsDao().streamRecordings().listen(
            [this](const std::vector<Recording>& all) { rows = all; });
        // The toast center and the log history are shared by the whole process. Without this,
        // toasts and log lines of an earlier test would count in the exact comparisons of this
        // one.
        larko::ToastCenter::shared().dismissAll();
        larko::LogHistory::shared().clear();
    }
    // Runs after a failed test too, and after tests that have already dropped the controller;
    // cancelling and resetting twice does no harm. The listeners write into the fixture's lists,
    // so they end first, and the database is let go after the controller that uses it.
    void cleanup() {
        statusSubscription.cancel();
        rowSubscription.cancel();
        controller.reset();
        storage.database.reset();
    }

    // Each stop after a given time, from a key release or not: ignored as a tap, too short, or
    // accepted and turned into a stored dictation.
    void stopThresholds_data() {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<bool>("isKeyUpEvent");
        QTest::addColumn<QString>("outcome");
        // The lengths sit on both sides of two limits. Below 150 ms a key release is taken for a
        // tap and the recording goes on, while a button press has no such exception. From there up
        // to 249 ms the recording is too short, and 250 ms is the first length that is sent: 149
        // ms gives "runs on" or "too short", 150 ms gives "too short" for both.
        for (const bool keyUp : {false, true}) {
            const char* flag = keyUp ? "key up" : "button";
            QTest::addRow("100 ms, %s", flag) << 100 << keyUp << (keyUp ? "runs on" : "too short");
            QTest::addRow("149 ms, %s", flag) << 149 << keyUp << (keyUp ? "runs on" : "too short");
            QTest::addRow("150 ms, %s", flag) << 150 << keyUp << "too short";
            QTest::addRow("249 ms, %s", flag) << 249 << keyUp << "too short";
            QTest::addRow("250 ms, %s", flag) << 250 << keyUp << "stored";
            QTest::addRow("251 ms, %s", flag) << 251 << keyUp << "stored";
        }
    }
    void stopThresholds() {
        QFETCH(int, elapsedMs);
        QFETCH(bool, isKeyUpEvent);
        QFETCH(QString, outcome);
        // Queued for every row of the table though only "stored" uses it. A leftover does not
        // reach the next row, which gets new fakes.
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        const auto id = record(std::chrono::milliseconds(elapsedMs));
        // Sub-millisecond time does not count: 149.9 ms is 149 ms.
        clock->advance(900us);

        runTask(controller->stopRecording(isKeyUpEvent));

        // A tap leaves the recording as it was, with the same id and no further status. The test
        // ends here with the recorder still running, and `cleanup` drops the controller in that
        // state.
        if (outcome == "runs on") {
            QVERIFY(logHas(QStringLiteral("Stopping recording measured as single key event")));
            QVERIFY(recorder().isRecording().value());
            QCOMPARE(controller->currentRecordingId().value_or(RecordingId{}), id);
            QCOMPARE(statuses.last(), Status::recording);
            return;
        }
        expectIdle();
        // The audio file stays even when the recording was too short to send; what is left out
        // then is the upload and the row.
        QVERIFY(QFileInfo::exists(audioFile(id)));
        if (outcome == "too short") {
            QCOMPARE(statuses.last(), Status::error);
            // A recording that is too short is told through this value and the error status, not
            // through a toast.
            QVERIFY(controller->transcribeError.value() ==
                    TranscribeError{RecordingTooShortTranscribeError{}});
            QVERIFY(transcripts->requests.empty());
            QVERIFY(rows.empty());
            QVERIFY(toastTitles().isEmpty());
        } else {
            QCOMPARE(statuses.last(), Status::finished);
            QVERIFY(!controller->transcribeError.value());
            QTRY_COMPARE(rows.size(), std::size_t(1));
        }
    }

    // The whole way of one dictation: statuses in order, the upload, the paste and the row.
    void storesTheDictation() {
        // The length of the written file is scripted separately from the clock. Both are 2.5 s
        // here, so the length check for the stop and the duration in the row agree.
        script.recordedSeconds = 2.5;
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        const auto id = record(2500ms);
        QCOMPARE(script.starts.back().encoder, AudioEncoder::flac);
        QCOMPARE(transcripts->connectionsPrepared, 1); // at the start, not at the stop

        runTask(controller->stopRecording(true));

        // Equal neighbours are kept, so `initial` stands twice at the head. It comes once more
        // between `loadingData` and `converting`, when the recording has ended and the
        // transcription has yet to begin.
        QCOMPARE(statuses, (QList<Status>{Status::initial, Status::initial, Status::recording,
                                          Status::loadingData, Status::initial, Status::converting,
                                          Status::finished}));
        QCOMPARE(transcripts->requests.size(), std::size_t(1));
        const auto& request = transcripts->requests.front();
        QCOMPARE(request.mimeType, QStringLiteral("audio/flac"));
        QCOMPARE(request.fileExtension, QStringLiteral("flac"));
        // The same length gives the same bytes, so a second call serves as the expected value. It
        // also shows that the file was read after the stop: at the start the recorder creates it
        // empty.
        QCOMPARE(request.bytes, testing::makeFlac(2.5));
        QTRY_COMPARE(pastesAsked(), std::size_t(1));
        QCOMPARE(nativeSide->callsTo(QStringLiteral("autoPasteText"))
                     .front()
                     .arguments.value("text")
                     .toString(),
                 transcript.generatedText);

        QTRY_COMPARE(rows.size(), std::size_t(1));
        const Recording& row = rows.front();
        QCOMPARE(row.id, id);
        // The id chosen by the caller at the start is used for the local row and for the cloud
        // alike, and it names the audio file as well.
        QCOMPARE(row.cloudRecordingId.value, id.value);
        QCOMPARE(row.sessionId, storage.appSession.id);
        QCOMPARE(row.model, transcript.model);
        QCOMPARE(row.generatedText, transcript.generatedText);
        QVERIFY(!row.editedText);
        QCOMPARE(row.status, RecordingStatus::waiting);
        QCOMPARE(row.fileType, RecordingFileType::flac);
        QCOMPARE(row.duration, std::chrono::microseconds(2500ms));
        QVERIFY(row.createdAt.isValid());
        // A new row has one time for both fields, and no edited text.
        QCOMPARE(row.updatedAt, row.createdAt);
        QVERIFY(logHas(QStringLiteral("Recording stopped, path: ") + audioFile(id)));
        QVERIFY(logHas(QStringLiteral("File reading took: ")));
        QVERIFY(logHas(QStringLiteral("Transcript creation took: ")));
        // The log writes hours, minutes, seconds and six decimals, so 2500 ms reads
        // 0:00:02.500000.
        QVERIFY(logHas(QStringLiteral("Recording duration: 0:00:02.500000")));
        QVERIFY(toastTitles().isEmpty());
    }

    // A recording whose loudest sample stays below -50 dBFS warns beside the normal flow: the
    // dictation is still uploaded, pasted and stored.
    void silenceWarnsBesideTheDictation_data() {
        QTest::addColumn<QList<double>>("peaks");
        QTest::addColumn<bool>("warned");
        // The highest peak decides, and the limit itself does not warn: -60, -58 and -55 have
        // their maximum at -55, which is below -50, while a single -20 or an exact -50 is enough
        // to stay quiet. Without readings there is nothing to judge, so no warning either.
        QTest::newRow("silence") << QList<double>{-60, -58, -55} << true;
        QTest::newRow("one loud moment") << QList<double>{-60, -20, -60} << false;
        QTest::newRow("exactly -50") << QList<double>{-60, -50} << false;
        QTest::newRow("no readings") << QList<double>{} << false;
    }
    void silenceWarnsBesideTheDictation() {
        QFETCH(QList<double>, peaks);
        QFETCH(bool, warned);
        script.recordedSeconds = 1.0;
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        record(1000ms);
        // Sent between start and stop, while the controller listens to the recorder's levels. The
        // first number stays at -60 even in the rows without a warning, so the peak alone makes
        // the difference.
        for (const double peak : peaks)
            script.levels.add({-60, peak});
        runTask(controller->stopRecording(true));
        QCOMPARE(controller->status.value(), Status::finished);
        QTRY_COMPARE(rows.size(), std::size_t(1));
        QCOMPARE(toastTitles(), warned ? QStringList{DictationRecordingController::silenceWarning}
                                       : QStringList{});
    }

    // The first number of a reading gives the level, on a scale from -60 as 0.0 to 0 as 1.0: the
    // first reading has a peak of -50 and still yields 0.0. Values are there as soon as `add`
    // returns, so nothing is polled. Before the first reading there is no list at all, which
    // differs from an empty one.
    void levelsGrowWhileRecording() {
        record(0ms);
        QCOMPARE(script.levelIntervals, (std::vector<std::chrono::milliseconds>{75ms}));
        QVERIFY(!controller->amplitudes.value());
        script.levels.add({-60, -50});
        script.levels.add({0, 0});
        script.levels.add({-30, -20});
        const auto levels = controller->amplitudes.value();
        QVERIFY(levels);
        QCOMPARE(levels->size(), 3);
        QCOMPARE(levels->at(0), 0.0);
        QCOMPARE(levels->at(1), 1.0);
        QVERIFY(levels->at(2) > 0.0 && levels->at(2) < 1.0); // smoothed, not the raw 0.5

        // A new start begins without levels; the old readings are gone.
        runTask(controller->stopRecording(false));
        // The stop above came after 0 ms and counts as too short, so it needs no transcript in the
        // queue.
        record(0ms);
        QVERIFY(!controller->amplitudes.value());
    }

    // A refused call returns normally and throws nothing; it shows in the log and in what did not
    // happen. The exact counts rely on `init` having cleared the log history.
    void refusals() {
        // Nothing to stop.
        runTask(controller->stopRecording(false));
        QCOMPARE(logCount(QStringLiteral("No recording in progress, cannot stop recording")), 1);

        // A second start while recording: the start is still blocked.
        record(1s);
        runTask(controller->startRecording(RecordingId::generate(), std::nullopt));
        QCOMPARE(logCount(QStringLiteral("Start recording is blocked")), 1);
        // The refused start did not reach the platform recorder, which still has the first start
        // alone.
        QCOMPARE(script.starts.size(), std::size_t(1));

        // A second stop inside the stop delay.
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        bool firstStopDone = false;
        // Not awaited, because the second stop has to come while this one is under way. After its
        // end the second would find nothing to stop and log the other message, the one counted at
        // the top.
        stopInBackground(true, firstStopDone);
        runTask(controller->stopRecording(true));
        QCOMPARE(logCount(QStringLiteral("Cant stop, Stop recording is blocked")), 1);
        // The background stop writes to the local `firstStopDone`, so the test must not return
        // before it has finished.
        QTRY_VERIFY(firstStopDone);
        QTRY_COMPARE(rows.size(), std::size_t(1));
    }

    // The explanation of a later failure is the general one, not the earlier too-short one.
    void tooShortThenUploadFailure() {
        // Leaves a too-short explanation behind on purpose. The checks below show that the next
        // start clears it and that the failed upload does not bring it back.
        record(100ms);
        runTask(controller->stopRecording(false));
        QVERIFY(controller->transcribeError.value());

        // A string in the queue makes the fake throw with that message, and the same words must
        // arrive in the toast's subtitle and in the log.
        transcripts->answers.push_back(QStringLiteral("Internal Server Error"));
        const auto id = record(1s);
        QVERIFY(!controller->transcribeError.value());
        runTask(controller->stopRecording(false));

        QCOMPARE(statuses.last(), Status::error);
        QVERIFY(!controller->transcribeError.value());
        QCOMPARE(toastTitles(), QStringList{"Error during recording"});
        QCOMPARE(testing::toastSubtitles().value(0), QStringLiteral("Internal Server Error"));
        // The toast of a failed upload closes by itself after three seconds, unlike that of a
        // failed start, which has 0 here.
        QCOMPARE(toastAutoCloseMs(), QList<int>{3000});
        QVERIFY(logHas(QStringLiteral("Internal Server Error")));
        QVERIFY(rows.empty());
        QVERIFY(QFileInfo::exists(audioFile(id)));
        QCOMPARE(pastesAsked(), std::size_t(0));
        expectIdle();

        // The next dictation works.
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        record(1s);
        runTask(controller->stopRecording(false));
        QTRY_COMPARE(rows.size(), std::size_t(1));
    }

    // With an outbox, a dictation is kept from the key-up until its row is stored. One whose
    // upload failed is sent again by itself: stored at its recording time, never pasted (the
    // focus may be anywhere by then), offered for copying, and gone from the failed list.
    void outboxKeepsTheDictationUntilItsRowIsStored() {
        // The first dictation goes through and must leave the folder empty; the second fails once
        // and is delivered by the outbox. The retry delays are set to 200 and 400 ms so that the
        // automatic retry happens within the time the polling checks allow.
        const QString outboxFolder = support.filePath(QStringLiteral("outbox/account"));
        OutboxBloc outbox(OutboxBloc::Parts{.database = storage.database,
                                            .appSession = storage.appSession,
                                            .transcripts = transcripts,
                                            .copyText = [this](const QString& t) { copied << t; },
                                            .firstRetryDelay = 200ms,
                                            .longestRetryDelay = 400ms});
        runTask(outbox.open(std::make_shared<Outbox>(outboxFolder)));
        useOutbox(outbox);
        // Counts files and not dictations: one that is kept has two, its audio and its
        // description, so 2 on disk means a single entry.
        const auto entriesOnDisk = [&outboxFolder] {
            return QDir(outboxFolder).entryList(QDir::Files).size();
        };
        // The native side is also asked which window has the focus: count the pastes alone.
        const auto pastes = [this] {
            // Called once for the begin and once for the end, so `calls()` has to return a
            // reference to one and the same list.
            return std::count_if(nativeSide->calls().begin(), nativeSide->calls().end(),
                                 [](const auto& call) {
                                     return call.method == QStringLiteral("autoPasteText") ||
                                            call.method == QStringLiteral("pasteIntoWindow");
                                 });
        };

        transcripts->answers = {transcript};
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        record(1s, *controller);
        runTask(controller->stopRecording(false));
        QTRY_COMPARE(rows.size(), std::size_t(1));
        QCOMPARE(entriesOnDisk(), 0);
        QTRY_COMPARE(pastes(), std::ptrdiff_t(1));

        // The upload fails while the connection is down; it is on disk before that failure.
        transcripts->hold = true;
        transcripts->answers = {QStringLiteral("Could not connect to server")};
        const auto failing = record(1s, *controller);
        bool stopped = false;
        stopInBackground(false, stopped);
        // The request is now held inside the fake, before it takes its answer. This is the moment
        // to look at the disk and the pending entry as they are during an upload.
        QTRY_COMPARE(transcripts->waiting, 1);
        QTRY_COMPARE(entriesOnDisk(), 2);
        QCOMPARE(outbox.pending.value().front().state, PendingDictation::State::sending);
        // Noted now because the entry disappears once it is delivered, and the row's time is
        // compared with it afterwards.
        const QDateTime recordedAt = outbox.pending.value().front().recordedAt;
        const MainCreateTranscriptResult late{QStringLiteral("senvo-de-1"),
                                              QStringLiteral("Nachgereicht.")};
        // Goes behind the failure that is still in the queue: the held request takes the failure
        // when it is released, and the retry takes this text. `hold` is switched off before the
        // release, so the retry is not held again.
        transcripts->answers.push_back(late);
        transcripts->hold = false;
        emit transcripts->released();
        QTRY_VERIFY(stopped);
        QCOMPARE(controller->failedDictations.value().size(), 1);

        QTRY_COMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows.back().id, failing);
        QCOMPARE(rows.back().generatedText, late.generatedText);
        QCOMPARE(rows.back().createdAt.toSecsSinceEpoch(), recordedAt.toSecsSinceEpoch());
        QCOMPARE(entriesOnDisk(), 0);
        // Told once the entry's removal has finished, a moment after its files are gone.
        QTRY_VERIFY(controller->failedDictations.value().isEmpty());
        // A paste that must not happen cannot be polled for, so the test gives it 100 ms to show
        // up before it counts.
        QTest::qWait(100);
        QCOMPARE(pastes(), std::ptrdiff_t(1)); // the first dictation's paste only
        const QString announcement =
            QString::fromUtf8(OutboxBloc::lateTextTitle)
                .arg(recordedAt.toLocalTime().toString(QStringLiteral("HH:mm")));
        QVERIFY2(toastTitles().contains(announcement), qPrintable(toastTitles().join('|')));
        // The late text is offered on the toast, but it does not go to the clipboard unless the
        // user asks for it.
        QVERIFY(copied.isEmpty());
        // The outbox is a local and ends with this function, so the controller that points to it
        // goes first.
        controller.reset();
    }

    // The microphone goes away mid-recording: the recording ends there by itself and goes on
    // as a dictation (kept while the capture runs and after, marked as cut short, sent, stored),
    // the user is told how long it is, and the key-up afterwards changes nothing. A recording
    // too short to send leaves nothing noted behind.
    void lostMicrophoneEndsTheRecordingAsADictation() {
        const QString outboxFolder = support.filePath(QStringLiteral("outbox/lost"));
        OutboxBloc outbox(OutboxBloc::Parts{.database = storage.database,
                                            .appSession = storage.appSession,
                                            .transcripts = transcripts});
        runTask(outbox.open(std::make_shared<Outbox>(outboxFolder)));
        useOutbox(outbox);
        // Cuts each name down to what follows its first dot, so an entry reads as "flac" and
        // "json" whatever its id. Sorting makes the comparison independent of the order in which
        // the folder is listed.
        const auto filesOnDisk = [&outboxFolder] {
            QStringList files = QDir(outboxFolder).entryList(QDir::Files);
            for (QString& file : files)
                file = file.section(u'.', 1);
            files.sort();
            return files;
        };

        transcripts->hold = true;
        transcripts->answers = {transcript};
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        // Shorter than the 3 s on the clock below. The row's 2500 ms therefore show that the
        // duration is taken from the written file and not from the time between start and stop.
        script.recordedSeconds = 2.5;
        const RecordingId id = record(3s, *controller);
        QTRY_COMPARE(filesOnDisk(), (QStringList{"capture", "flac"}));
        // No stop is called by the test: this event alone has to end the recording and begin the
        // upload. The "capture" file that marks a running recording then gives way to the "json"
        // of a finished one.
        script.captureEvents.add(CaptureEvent::cut);
        QTRY_COMPARE(transcripts->waiting, 1);
        QVERIFY(!recorder().isRecording().value());
        QTRY_COMPARE(filesOnDisk(), (QStringList{"flac", "json"}));
        // Read while the upload is held, because the entry is deleted once its row is stored.
        QFile entry(QDir(outboxFolder).filePath(id.value + QStringLiteral(".json")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\"cut_short\":true"));
        QVERIFY2(toastTitles().contains(
                     QString::fromUtf8(DictationRecordingController::microphoneLostTitle)),
                 qPrintable(toastTitles().join('|')));
        // The length is shown in whole seconds with the rest cut off: 2.5 s becomes 0:02.
        QVERIFY2(toastSubtitles().contains(
                     QString::fromUtf8(DictationRecordingController::microphoneLostSubtitle)
                         .arg(QStringLiteral("0:02"))),
                 qPrintable(toastSubtitles().join('|')));
        // Comes while the upload is still held, so it must neither start a second one nor disturb
        // the first; the single row below confirms it.
        runTask(controller->stopRecording(true)); // the key comes up after all
        transcripts->hold = false;
        emit transcripts->released();
        QTRY_COMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().id, id);
        QCOMPARE(rows.front().duration, std::chrono::microseconds(2500ms));
        QTRY_COMPARE(filesOnDisk(), QStringList());
        expectIdle();

        // 100 ms from a button is too short to send. Its files are in the folder while it runs,
        // like those of any recording, and have to go with the stop.
        record(100ms, *controller);
        QTRY_COMPARE(filesOnDisk(), (QStringList{"capture", "flac"}));
        runTask(controller->stopRecording(false));
        QTRY_COMPARE(filesOnDisk(), QStringList());
        QCOMPARE(rows.size(), std::size_t(1));
        controller.reset();
    }

    // An outbox at its limit says so when the next recording starts, before the user speaks;
    // that dictation still goes to the backend directly and is stored, and nothing in the
    // outbox is dropped for it.
    void fullOutboxSaysSoBeforeTheRecording_data() {
        QTest::addColumn<qint64>("maxDictations");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("reason");
        // In each row one limit is tight and the other far away: one dictation with 1 GiB, or 200
        // dictations with 1000 bytes, which the one-second recording is enough to use up. The
        // reason in the toast therefore shows which limit was met.
        QTest::newRow("count") << qint64(1) << (qint64(1) << 30)
                               << QString::fromUtf8(OutboxBloc::fullByCount).arg(1);
        QTest::newRow("size")
            << qint64(200) << qint64(1000)
            << QString::fromUtf8(OutboxBloc::fullBySize)
                   .arg(QLocale(QLocale::German, QLocale::Germany).formattedDataSize(1000));
    }
    void fullOutboxSaysSoBeforeTheRecording() {
        QFETCH(qint64, maxDictations);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, reason);
        // A folder for each data row. The temporary folder outlives the row, and the entry kept by
        // the first one would otherwise be found again by the second.
        const QString outboxFolder =
            support.filePath(QStringLiteral("outbox/full-") + QTest::currentDataTag());
        // The first retry would come after 60 s, long after the test has ended. A quick one would
        // empty the outbox and take the answer meant for the second dictation.
        OutboxBloc outbox(OutboxBloc::Parts{
            .database = storage.database,
            .appSession = storage.appSession,
            .transcripts = transcripts,
            .limits =
                [=] {
                    return OutboxLimits{maxDictations, maxBytes};
                },
            .firstRetryDelay = 60s,
        });
        runTask(outbox.open(std::make_shared<Outbox>(outboxFolder)));
        useOutbox(outbox);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));

        // The first one fails to upload and waits in the outbox: it is full now.
        transcripts->answers = {QStringLiteral("Could not connect to server"), transcript};
        record(1s, *controller);
        // The outbox is still empty at this start, so there is nothing to say yet.
        QVERIFY2(toastTitles().isEmpty(), qPrintable(toastTitles().join('|')));
        runTask(controller->stopRecording(false));
        QTRY_COMPARE(controller->failedDictations.value().size(), 1);
        QCOMPARE(outbox.pendingCount(), 1);
        // Removes the toast of the failed upload, so the list compared below holds what the next
        // start adds and nothing else.
        larko::ToastCenter::shared().dismissAll();

        const RecordingId second = record(1s, *controller);
        // Checked before the stop, because the notice has to be there while the user can still
        // react to it.
        QVERIFY2(toastTitles() == QStringList{QString::fromUtf8(OutboxBloc::notKeptTitle)},
                 qPrintable(toastTitles().join('|')));
        QCOMPARE(toastSubtitles(),
                 QStringList{QString::fromUtf8(OutboxBloc::notKeptSubtitle).arg(reason)});
        runTask(controller->stopRecording(false));
        QTRY_COMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().id, second);
        QCOMPARE(toastTitles().size(), 1); // said once, at the start
        QCOMPARE(outbox.pendingCount(), 1);
        // The two files of the first dictation, untouched. The second has added none.
        QCOMPARE(QDir(outboxFolder).entryList(QDir::Files).size(), 2);
        controller.reset();
    }

    // An outbox on a nearly full disk (a 1 MiB tmpfs) says so when the recording starts; the
    // dictation is transcribed and stored all the same, and nothing is written to that disk.
    void fullDiskSaysSoBeforeTheRecording() {
        const QString disk = support.filePath(QStringLiteral("small-disk"));
        QVERIFY(QDir().mkpath(disk));
        // Mounting needs rights that the test process may not have. `execute` gives a negative
        // number when the program cannot be run at all, so that case ends in a skip as well.
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=1m"), QStringLiteral("tmpfs"), disk}) != 0)
            QSKIP("no small file system can be mounted here");
        // Set up only after the mount has worked, and it runs on every way out of the test. It is
        // declared before the outbox and so acts after the outbox is destroyed; the temporary
        // folder can then be removed.
        const auto unmount =
            qScopeGuard([&disk] { QProcess::execute(QStringLiteral("umount"), {disk}); });
        const QString outboxFolder = disk + QStringLiteral("/outbox/account");
        OutboxBloc outbox(OutboxBloc::Parts{.database = storage.database,
                                            .appSession = storage.appSession,
                                            .transcripts = transcripts});
        runTask(outbox.open(std::make_shared<Outbox>(outboxFolder)));
        useOutbox(outbox);
        transcripts->answers = {transcript};
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));

        const RecordingId id = record(1s, *controller);
        QCOMPARE(toastTitles(), QStringList{QString::fromUtf8(OutboxBloc::notKeptTitle)});
        const QString said = toastSubtitles().value(0);
        // The start and the end of the sentence are compared and the part between them is left
        // open.
        QVERIFY2(said.startsWith(QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei")) &&
                     said.endsWith(QStringLiteral("Es wird direkt übertragen.")),
                 qPrintable(said));
        runTask(controller->stopRecording(false));
        QTRY_COMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().id, id);
        QCOMPARE(toastTitles().size(), 1);
        // An entry that does not fit must leave no half-written file behind either.
        QCOMPARE(QDir(outboxFolder).entryList(QDir::Files), QStringList());
        controller.reset();
    }

    // An outbox that cannot be written (its folder replaced by a file: a root test process
    // writes even into a read-only folder) says so at once, and the dictation still goes to the
    // backend and is stored.
    void unwritableOutboxSaysSoAndStillTranscribes() {
        const QString outboxFolder = support.filePath(QStringLiteral("outbox/unwritable"));
        OutboxBloc outbox(OutboxBloc::Parts{.database = storage.database,
                                            .appSession = storage.appSession,
                                            .transcripts = transcripts});
        runTask(outbox.open(std::make_shared<Outbox>(outboxFolder)));
        // Opening comes first and works normally; the folder is taken away under an outbox that is
        // already open. A plain file of the same name then stands in its place, and no entry can
        // be created below a file, whatever rights the process has.
        QVERIFY(QDir(outboxFolder).removeRecursively());
        QFile blocker(outboxFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        useOutbox(outbox);

        transcripts->answers = {transcript};
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        record(1s, *controller);
        runTask(controller->stopRecording(false));
        QTRY_COMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().generatedText, transcript.generatedText);
        QTRY_VERIFY2(toastTitles().contains(QString::fromUtf8(OutboxBloc::notKeptTitle)),
                     qPrintable(toastTitles().join('|')));
        // The reason as the file system gave it, not a bare exception type.
        const QString subtitle = toastSubtitles().join(' ');
        QVERIFY2(subtitle.contains(outboxFolder) &&
                     subtitle.endsWith(QStringLiteral("Es wird direkt übertragen.")),
                 qPrintable(subtitle));
        // A dictation that could not be written is not counted as pending, so the outbox does not
        // promise a retry it has no audio for.
        QCOMPARE(outbox.pendingCount(), 0);
        controller.reset();
    }

    // Two dictations whose upload failed are sent again, in either order, one of them through
    // its toast's button: each row takes its own id and recording time, the text goes to the
    // clipboard and is not pasted (the focus is in the client by then), and a retry that fails
    // again keeps its entry.
    void failedUploadsAreSentAgain_data() {
        QTest::addColumn<bool>("newerFirst");
        QTest::newRow("older first") << false;
        QTest::newRow("newer first") << true;
    }
    void failedUploadsAreSentAgain() {
        QFETCH(bool, newerFirst);
        transcripts->answers = {QStringLiteral("Bad Gateway"), QStringLiteral("Bad Gateway")};
        const auto older = record(1s);
        runTask(controller->stopRecording(false));
        const auto newer = record(1s);
        runTask(controller->stopRecording(false));
        const QList<FailedDictation> failed = controller->failedDictations.value();
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed[0].id, older);
        QCOMPARE(failed[1].id, newer);
        // One toast for each failure, both standing at once and each with its own retry button.
        QCOMPARE(testing::toastTexts(larko::ToastCenter::ActionLabelRole),
                 QStringList(2, QString::fromUtf8(DictationRecordingController::retryLabel)));

        // Clears both toasts, so that the one from the failed retry below takes row 0, where
        // `retryThroughToast` looks for it.
        larko::ToastCenter::shared().dismissAll();
        transcripts->answers = {QStringLiteral("Bad Gateway")};
        runTask(controller->retryFailedDictation(older));
        // Compares the whole list, so the failed retry may change neither the order nor the
        // recorded time of an entry.
        QCOMPARE(controller->failedDictations.value(), failed);
        QCOMPARE(toastTitles(), QStringList{"Error during recording"});
        runTask(controller->retryFailedDictation(RecordingId::generate())); // unknown: nothing
        // Two first uploads and one retry make three. The unknown id sent nothing.
        QCOMPARE(transcripts->requests.size(), std::size_t(3));

        // Long enough for the time of an insert to differ from the time recorded.
        QTest::qWait(1100);
        // The two texts differ, so a mix-up of the dictations would show in the rows and on the
        // clipboard.
        const MainCreateTranscriptResult olderText{QStringLiteral("senvo-de-1"),
                                                   QStringLiteral("Erster Befund.")};
        const MainCreateTranscriptResult newerText{QStringLiteral("senvo-de-1"),
                                                   QStringLiteral("Zweiter Befund.")};
        // Runs the toast's first action and returns without waiting for the retry, unlike the
        // direct calls under `runTask`; the polling after the branches waits for it.
        const auto retryThroughToast = [] {
            auto& center = larko::ToastCenter::shared();
            center.runAction(center.data(center.index(0), larko::ToastCenter::IdRole).toInt());
        };
        // The backend's queue knows nothing of ids: answers go out in the order of the requests.
        // Each retry therefore gets its own text put into the queue just before it.
        if (newerFirst) {
            transcripts->answers = {newerText};
            runTask(controller->retryFailedDictation(newer));
            transcripts->answers = {olderText};
            retryThroughToast(); // the toast of the older one's failed retry
        } else {
            transcripts->answers = {olderText};
            retryThroughToast();
            transcripts->answers = {newerText};
            runTask(controller->retryFailedDictation(newer));
        }
        QTRY_VERIFY(controller->failedDictations.value().isEmpty());
        QTRY_COMPARE(rows.size(), std::size_t(2));
        // The clipboard receives the texts in the order of the retries, not in that of the
        // recordings.
        QCOMPARE(copied, newerFirst
                             ? (QStringList{newerText.generatedText, olderText.generatedText})
                             : (QStringList{olderText.generatedText, newerText.generatedText}));
        QVERIFY(toastTitles().contains(
            QString::fromUtf8(DictationRecordingController::retriedTextCopied)));
        // Rows are looked up by id, since their order in the list is not what this test is about.
        for (const FailedDictation& f : failed) {
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&f](const Recording& r) { return r.id == f.id; });
            QVERIFY(row != rows.end());
            QCOMPARE(row->generatedText, (f.id == older ? olderText : newerText).generatedText);
            QCOMPARE(row->createdAt.toSecsSinceEpoch(), f.recordedAt.toSecsSinceEpoch());
            QCOMPARE(row->status, RecordingStatus::waiting);
        }
        QCOMPARE(pastesAsked(), std::size_t(0));  // nothing pasted
        QCOMPARE(statuses.last(), Status::error); // the status line is the live dictation's
    }

    // A start while a too-short recording is still being stopped is refused: it would run on a
    // recorder that is still stopping, and the end of that stop would wipe its state.
    void startDuringTooShortStopIsRefused() {
        record(100ms);
        // Makes the recorder's stop really wait. With 0 ms the fake recorder's stop does not
        // sleep, and the start below would have no such pause to fall into.
        script.stopLatency = 100ms;
        bool stopped = false;
        stopInBackground(false, stopped);
        runTask(controller->startRecording(RecordingId::generate(), std::nullopt));
        QCOMPARE(logCount(QStringLiteral("Start recording is blocked")), 1);
        QTRY_VERIFY(stopped);
        expectIdle();

        // The refusal ends with the stop: the next start goes through and the id is the new one,
        // not that of the refused start.
        const auto next = record(0ms);
        QVERIFY(recorder().isRecording().value());
        QCOMPARE(controller->currentRecordingId().value_or(RecordingId{}), next);
    }

    // The recorder ran but reports no file, so there is nothing to upload or to send again. The
    // error shows in the status and the log, and the controller must still be ready for the next
    // start.
    void noFilePathIsAnErrorWithoutToast() {
        script.stopWithoutPath = true;
        record(1s);
        runTask(controller->stopRecording(false));
        QCOMPARE(statuses.last(), Status::error);
        QVERIFY(logHas(QStringLiteral("Recording stopped but path is null")));
        QVERIFY(toastTitles().isEmpty());
        QVERIFY(transcripts->requests.empty());
        expectIdle();
    }

    void failedStartResetsTheRecorder() {
        // The recorder takes this message out when it fails, so it applies to one start and the
        // `record` further down succeeds.
        script.nextStartError = QStringLiteral("The chosen microphone is gone");
        runTask(controller->startRecording(RecordingId::generate(), std::nullopt));

        // Back to `initial` and not to `error`: no dictation has come into being that could have
        // failed.
        QCOMPARE(statuses.last(), Status::initial);
        QCOMPARE(toastTitles(), QStringList{"Error starting recording"});
        QCOMPARE(testing::toastSubtitles().value(0),
                 QStringLiteral("The chosen microphone is gone"));
        QCOMPARE(toastAutoCloseMs(), QList<int>{0}); // stays until closed
        QVERIFY(logHas(QStringLiteral("Error starting recording: The chosen microphone is gone")));
        expectIdle();
        // One recorder was made with the controller in `init` and one replaces it after the
        // failure. The replacement is polled for, since it need not be there when the start
        // returns.
        QTRY_COMPARE(script.created, 2); // a fresh platform recorder for the next start

        record(0ms);
        QVERIFY(recorder().isRecording().value());
    }

    // The text goes only into the window that had the focus at the start; what does not arrive
    // is offered on a toast, and the row is stored either way.
    void textGoesIntoTheWindowOfTheStart_data() {
        // `answer` is what the native side reports back, while `method` is what the controller
        // must ask for, chosen from the names in `application`: the editor gets Ctrl+V, the
        // terminal Ctrl+Shift+V, and the remote desktop programs have the text typed. An empty
        // `toast` stands for no toast, and then there are no buttons.
        QTest::addColumn<bool>("onlyThere");
        QTest::addColumn<QStringList>("application");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("buttons");
        const QStringList editor{"gedit", "Gedit"};
        QTest::newRow("still focused") << true << editor << "pasted"
                                       << "control_v"
                                       << "" << QStringList{};
        // The one outcome that offers "Einfügen", as the window may still be there and can be
        // brought back. The other failures leave the copy alone.
        QTest::newRow("focus moved on") << true << editor << "window_changed"
                                        << "control_v" << TextDelivery::windowChangedTitle
                                        << QStringList{"Kopieren", "Einfügen"};
        QTest::newRow("never fetched")
            << true << editor << "not_taken"
            << "control_v" << TextDelivery::notTakenTitle << QStringList{"Kopieren"};
        QTest::newRow("terminal") << true << QStringList{"xterm", "XTerm"} << "pasted"
                                  << "control_shift_v"
                                  << "" << QStringList{};
        QTest::newRow("remote desktop, typing stopped")
            << true << QStringList{"mstsc.exe", "TscShellContainerClass"} << "interrupted"
            << "typing" << TextDelivery::interruptedTitle << QStringList{"Kopieren"};
        QTest::newRow("setting off: wherever the focus is")
            << false << QStringList{"XFREERDP"} << "pasted"
            << "typing"
            << "" << QStringList{};
    }
    void textGoesIntoTheWindowOfTheStart() {
        QFETCH(bool, onlyThere);
        QFETCH(QStringList, application);
        QFETCH(QString, answer);
        QFETCH(QString, method);
        QFETCH(QString, toast);
        QFETCH(QStringList, buttons);
        onlyIntoStartWindow = onlyThere;
        transcripts->answers.push_back(transcript);
        // The window that has the focus at the start. With the setting on, the paste has to name
        // this id; with it off, the check further down expects the second one.
        nativeSide->answer(QStringLiteral("focusedWindow"), QVariant(qint64(0x3a00007)));
        if (!onlyThere) // the focus at the time the text arrives
            nativeSide->answer(QStringLiteral("focusedWindow"), QVariant(qint64(0x4400002)));
        // The native side answers with a list of variants, which is a different type inside
        // `QVariant` than a `QStringList`, so the names are put in one by one.
        QVariantList names;
        for (const QString& n : application)
            names << n;
        nativeSide->answer(QStringLiteral("windowNames"), QVariant(names));
        nativeSide->answer(QStringLiteral("pasteIntoWindow"), QVariant(answer));
        record(1s);
        runTask(controller->stopRecording(true));

        QTRY_COMPARE(pastesAsked(), std::size_t(1));
        const auto call = nativeSide->callsTo(QStringLiteral("pasteIntoWindow")).front();
        QCOMPARE(call.arguments.value("window").toLongLong(),
                 onlyThere ? qint64(0x3a00007) : qint64(0x4400002));
        QCOMPARE(call.arguments.value("text").toString(), transcript.generatedText);
        QCOMPARE(call.arguments.value("method").toString(), method);
        QTRY_COMPARE(toastTitles(), toast.isEmpty() ? QStringList{} : QStringList{toast});
        auto& center = larko::ToastCenter::shared();
        // Without a toast there is no row 0 to read, so that case gives the empty list the data
        // rows expect.
        QCOMPARE(
            center.rowCount()
                ? center.data(center.index(0), larko::ToastCenter::ActionLabelsRole).toStringList()
                : QStringList{},
            buttons);
        if (!buttons.isEmpty()) {
            pressToastButton(0, QStringLiteral("Kopieren"));
            QCOMPARE(copied, QStringList{transcript.generatedText});
        }
        // What becomes of the paste does not change the outcome of the dictation: even a refused
        // one ends as finished.
        QCOMPARE(statuses.last(), Status::finished);
        QTRY_COMPARE(rows.size(), std::size_t(1));
    }

    // "Einfügen" brings the window back and pastes there; a window that cannot be brought back
    // leaves the copy.
    void pasteIntoTheWindowAfterBringingItBack() {
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("focusedWindow"), QVariant(qint64(0x3a00007)));
        nativeSide->answer(QStringLiteral("pasteIntoWindow"), QVariant("window_changed"));
        record(1s);
        runTask(controller->stopRecording(true));
        QTRY_COMPARE(toastTitles(), QStringList{TextDelivery::windowChangedTitle});

        // Answers for the button: the window comes to the front, it has the focus again with the
        // same id as at the start, and the paste arrives.
        nativeSide->answer(QStringLiteral("activateWindow"), QVariant(true));
        nativeSide->answer(QStringLiteral("focusedWindow"), QVariant(qint64(0x3a00007)));
        nativeSide->answer(QStringLiteral("pasteIntoWindow"), QVariant("pasted"));
        pressToastButton(0, QStringLiteral("Einfügen"));
        QTRY_COMPARE(pastesAsked(), std::size_t(2));
        QCOMPARE(nativeSide->callsTo(QStringLiteral("activateWindow"))
                     .front()
                     .arguments.value("window")
                     .toLongLong(),
                 qint64(0x3a00007));
        // The paste is the last call made, so the window was brought back before the text went out
        // and not after it.
        QCOMPARE(nativeSide->calls().back().method, QStringLiteral("pasteIntoWindow"));
        QCOMPARE(toastTitles(), QStringList{});

        // The second dictation's window has been closed meanwhile.
        transcripts->answers.push_back(transcript);
        // Another id than in the first dictation, for a window of its own.
        nativeSide->answer(QStringLiteral("focusedWindow"), QVariant(qint64(0x4400002)));
        nativeSide->answer(QStringLiteral("pasteIntoWindow"), QVariant("window_changed"));
        record(1s);
        runTask(controller->stopRecording(true));
        QTRY_COMPARE(toastTitles(), QStringList{TextDelivery::windowChangedTitle});
        nativeSide->answer(QStringLiteral("activateWindow"), QVariant(false));
        pressToastButton(0, QStringLiteral("Einfügen"));
        QTRY_COMPARE(toastTitles(), QStringList{TextDelivery::notTakenTitle});
        // The first try and the one after bringing the window back, then the first try of the
        // second dictation. The window that could not be activated adds no fourth.
        QCOMPARE(pastesAsked(), std::size_t(3));
        pressToastButton(0, QStringLiteral("Kopieren"));
        QCOMPARE(copied, QStringList{transcript.generatedText});
    }

    // "Letztes Diktat einfügen": nothing before the first dictation; afterwards its text goes
    // into the window that has the focus now.
    void pastesTheLastDictationAgain() {
        // With no dictation yet, a message is the whole effect. It is dismissed below so that the
        // final comparison can expect no toast at all.
        controller->pasteLastDictation();
        QCOMPARE(toastTitles(), QStringList{DictationRecordingController::nothingToPasteAgain});
        larko::ToastCenter::shared().dismissAll();

        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("pasteIntoWindow"), QVariant("pasted"));
        nativeSide->answer(QStringLiteral("focusedWindow"), QVariant(qint64(0x3a00007)));
        record(1s);
        runTask(controller->stopRecording(true));
        QTRY_COMPARE(pastesAsked(), std::size_t(1));

        // The focus has moved since the dictation. The repeated paste follows it, although pasting
        // only into the window of the start is switched on.
        nativeSide->answer(QStringLiteral("focusedWindow"), QVariant(qint64(0x4400002)));
        nativeSide->answer(QStringLiteral("pasteIntoWindow"), QVariant("pasted"));
        controller->pasteLastDictation();
        QTRY_COMPARE(pastesAsked(), std::size_t(2));
        const auto again = nativeSide->callsTo(QStringLiteral("pasteIntoWindow")).back();
        QCOMPARE(again.arguments.value("window").toLongLong(), qint64(0x4400002));
        QCOMPARE(again.arguments.value("text").toString(), transcript.generatedText);
        QCOMPARE(toastTitles(), QStringList{});
    }

    void failedPasteKeepsTheDictation() {
        transcripts->answers.push_back(transcript);
        // An exception as the answer makes the call fail. Its message has to reach the toast and
        // the log, while the transcript, which had already arrived, is stored as usual.
        nativeSide->answer(
            QStringLiteral("autoPasteText"),
            std::make_exception_ptr(std::runtime_error("No window has the keyboard focus")));
        record(1s);
        runTask(controller->stopRecording(false));

        QTRY_COMPARE(toastTitles(), QStringList{"Error pasting text"});
        QCOMPARE(testing::toastSubtitles().value(0),
                 QStringLiteral("No window has the keyboard focus"));
        QVERIFY(logHas(QStringLiteral("Error pasting text: No window has the keyboard focus")));
        QCOMPARE(statuses.last(), Status::finished);
        QTRY_COMPARE(rows.size(), std::size_t(1));
    }

    // An earlier dictation ends (with a failure or a result) while a newer recording runs: the
    // newer recording keeps its recorder state, levels and id, and is stored in its turn.
    void earlierDictationEndsWhileNewerRecords_data() {
        QTest::addColumn<bool>("earlierFails");
        QTest::newRow("earlier upload fails") << true;
        QTest::newRow("earlier upload succeeds") << false;
    }
    void earlierDictationEndsWhileNewerRecords() {
        QFETCH(bool, earlierFails);
        // Keeps the earlier upload waiting for as long as the test needs. Its stop is therefore
        // run detached, as awaiting it here would not end before the release.
        transcripts->hold = true;
        if (earlierFails)
            transcripts->answers.push_back(QStringLiteral("Service Unavailable"));
        else
            transcripts->answers.push_back(
                MainCreateTranscriptResult{QStringLiteral("m"), QStringLiteral("erste")});
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        const auto earlier = record(1s);
        larko::runDetached(controller->stopRecording(true), QStringLiteral("earlier stop"));
        QTRY_COMPARE(transcripts->waiting, 1);

        // A start is possible again once the earlier recording has stopped, even though its text
        // is still outstanding. The 300 ms lie above the 250 ms limit, so the stop at the end is
        // accepted.
        const auto newer = record(300ms);
        script.levels.add({-30, -30});
        QCOMPARE(controller->amplitudes.value()->size(), 1);

        // Switched off before the release, so the newer dictation's request later runs straight
        // through.
        transcripts->hold = false;
        emit transcripts->released();
        QTRY_VERIFY(statuses.last() == (earlierFails ? Status::error : Status::finished));
        QTRY_COMPARE(rows.size(), std::size_t(earlierFails ? 0 : 1));

        // The newer recording is intact.
        QVERIFY(recorder().isRecording().value());
        // The manual clock has not moved since, so a stopwatch reset by the end of the earlier
        // dictation would show 0 here.
        QCOMPARE(recorder().stopwatch().elapsedMilliseconds(), 300);
        QCOMPARE(controller->currentRecordingId().value_or(RecordingId{}), newer);
        QVERIFY(controller->isStartBlocked());
        // A second reading must join the first: the level subscription and the list both belong to
        // the newer recording and have survived.
        script.levels.add({-30, -30});
        QCOMPARE(controller->amplitudes.value()->size(), 2);

        transcripts->answers.push_back(
            MainCreateTranscriptResult{QStringLiteral("m"), QStringLiteral("zweite")});
        runTask(controller->stopRecording(true));
        QTRY_COMPARE(rows.size(), std::size_t(earlierFails ? 1 : 2));
        QCOMPARE(rows.back().id, newer);
        QCOMPARE(rows.back().generatedText, QStringLiteral("zweite"));
        QVERIFY(QFileInfo::exists(audioFile(earlier)));
        expectIdle();
    }

    // The controller goes with its signed-in run; a dictation in flight must not touch it after.
    void controllerDroppedDuringUpload() {
        transcripts->hold = true;
        transcripts->answers.push_back(transcript);
        record(1s);
        larko::runDetached(controller->stopRecording(false), QStringLiteral("stop"));
        QTRY_COMPARE(transcripts->waiting, 1);
        // The listener goes before the controller whose status it follows. The fixture still holds
        // the transcripts, so the request itself can go on without the controller.
        statusSubscription.cancel();
        controller.reset();
        emit transcripts->released();
        // The request has resumed after the controller was gone, which is the moment this test is
        // about. No paste was prepared, and none may be asked for.
        QTRY_COMPARE(transcripts->waiting, 0);
        QCOMPARE(pastesAsked(), std::size_t(0));
    }

    // While the user speaks, the connection to a TLS backend is opened (handshake included); the
    // upload after the stop goes out on it.
    void uploadRidesTheConnectionWarmedAtTheStart() {
        const testing::TestCertificates certificates;
        testing::DevServerFixture server(certificates);
        const auto account = server.signUp(QStringLiteral("warm@example.org"));
        MemoryKeyValueStore store;
        CredentialsBloc credentials(store);
        const auto backend = runTask(SenvoBackendBloc::create(credentials, server.baseUrl()));
        // The server's certificate is signed by the test's own authority, which the client has to
        // know before its first connection, or the handshake would fail.
        backend->api().transport().setCertificateAuthorities(certificates.authority());
        runTask(backend->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));
        // The rest of the fixture stays in use, clock included, and only the transcripts come from
        // the real gateway. `warm` is declared last and so destroyed before the backend and the
        // server it talks to.
        auto warmParts = parts();
        warmParts.transcripts = std::make_shared<BackendManualGateway>(backend->manualGateway());
        DictationRecordingController warm(std::move(warmParts));
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));

        record(1s, warm);
        // Finds a connection that has served the warming request and nothing else. Once the upload
        // has gone over it, it no longer matches, so its number is noted before the stop.
        const auto warmed = [&]() -> std::optional<testing::ServedConnection> {
            for (const auto& connection : server.connections())
                if (connection.requests == QStringList{QStringLiteral("HEAD /")})
                    return connection;
            return std::nullopt;
        };
        QTRY_VERIFY(warmed());
        QVERIFY(warmed()->tls);
        const int warmedNumber = warmed()->number;
        QVERIFY(server.requests().isEmpty()); // nothing uploaded before the stop

        runTask(warm.stopRecording(false));
        QCOMPARE(warm.status.value(), Status::finished);
        const auto uploads = server.requestsTo(QStringLiteral("/main/v1/transcribe"));
        QCOMPARE(uploads.size(), 1);
        // The same number as before the stop: no second connection was opened for the upload.
        QCOMPARE(uploads.front().connection, warmedNumber);
    }

    // ---- DictationBloc ----

    void blocFollowsTheChosenMicrophone() {
        const AudioInputDevice headset{QStringLiteral("usb-headset"),
                                       QStringLiteral("USB Headset")};
        const AudioInputDevice speechMike{QStringLiteral("speechmike"),
                                          QStringLiteral("SpeechMike")};
        script.devices = {headset, speechMike};
        script.preWarms.clear();
        MemoryKeyValueStore store;
        AppSettingsBloc settings(store);
        // Changes one field of the current settings and writes the whole record back, the way a
        // choice in the settings arrives at the bloc. The value is dereferenced, so the settings
        // have to be loaded by then.
        auto withDevice = [&](std::optional<QString> id) {
            auto changed = *settings.appSettings.value();
            changed.inputDeviceId = std::move(id);
            runTask(settings.updateAppSettings(changed));
        };
        withDevice(QStringLiteral("speechmike"));
        DictationBloc bloc(settings, parts());
        // The first record came before the device list: the chosen microphone is warmed once
        // the list shows it, and only then.
        QCOMPARE(bloc.selectedInputDeviceId.value().value_or(QString()),
                 QStringLiteral("speechmike"));
        QTRY_COMPARE(bloc.inputDevices.value().size(), 2);
        QVERIFY(bloc.selectedInputDevice() == speechMike);
        // Exactly one, although both the settings and the device list have arrived. From here on
        // each change of the setting adds one more, up to four.
        QTRY_COMPARE(script.preWarms.size(), std::size_t(1));
        QVERIFY(script.preWarms.back().device == speechMike);

        withDevice(QStringLiteral("usb-headset"));
        QTRY_COMPARE(script.preWarms.size(), std::size_t(2));
        QVERIFY(script.preWarms.back().device == headset);
        // This recording is not stopped again. The choices below are still followed by a pre-warm
        // while it runs.
        runTask(bloc.startRecording());
        QVERIFY(script.starts.back().device == headset);

        // A device that is no longer listed, or none chosen: the system's default input, which
        // is warmed as well.
        withDevice(QStringLiteral("unplugged"));
        QVERIFY(!bloc.selectedInputDevice());
        QTRY_COMPARE(script.preWarms.size(), std::size_t(3));
        QVERIFY(!script.preWarms.back().device);
        withDevice(std::nullopt);
        QVERIFY(!bloc.selectedInputDevice());
        // Warmed anew even though the result is the default input once more: what counts is the
        // change of the setting and not of the device found for it.
        QTRY_COMPARE(script.preWarms.size(), std::size_t(4));
        QVERIFY(!script.preWarms.back().device);
    }

    // Without any microphone there is nothing to warm: no pre-warm fails in the background.
    void blocWarmsNothingWithoutMicrophones() {
        script.devices.clear();
        script.preWarms.clear();
        MemoryKeyValueStore store;
        AppSettingsBloc settings(store);
        DictationBloc bloc(settings, parts());
        // Awaited, so the empty list is known for certain before the settings are written again.
        // With both done, the final check needs no polling.
        runTask(bloc.reloadInputDevices());
        runTask(settings.updateAppSettings(*settings.appSettings.value())); // a further record
        QVERIFY(script.preWarms.empty());
    }

    // A held key released after 100 ms: the recording runs on, the next press is refused and
    // its release stops the recording; the home list is asked to show the newest entry.
    void blocTapThenPressAndRelease() {
        MemoryKeyValueStore store;
        AppSettingsBloc settings(store);
        DictationBloc bloc(settings, parts());
        int scrolls = 0;
        connect(&bloc, &DictationBloc::scrollToNewestRequested, this, [&] { ++scrolls; });

        runTask(bloc.startRecording());
        clock->advance(100ms);
        runTask(bloc.stopRecording(true));
        QVERIFY(bloc.isRecording());

        runTask(bloc.startRecording());
        // This refusal comes from the bloc, with a message of its own; the controller's "Start
        // recording is blocked" is the one for calls made to it directly.
        QCOMPARE(logCount(QStringLiteral("Recording already in progress, cannot start a new one")),
                 1);
        QCOMPARE(script.starts.size(), std::size_t(1));

        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        // Adds to the 100 ms from before, as the recording was not interrupted: 1000 ms in total,
        // well over the limit for sending.
        clock->advance(900ms);
        runTask(bloc.stopRecording(true));
        QVERIFY(!bloc.isRecording());
        // Two requests for two starts and two stops, so not each of the four calls asks the list
        // to scroll.
        QCOMPARE(scrolls, 2);
        QTRY_COMPARE(rows.size(), std::size_t(1));
    }
};

// Runs on a core application without a window system. The event loop is still needed, for the
// timers, the database stream and the polling checks.
QTEST_GUILESS_MAIN(DictationRecordingTest)
#include "tst_dictation_recording.moc"
