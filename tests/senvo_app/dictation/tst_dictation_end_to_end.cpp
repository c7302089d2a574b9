// A dictation with the real parts: the PulseAudio virtual microphone speaking into the Qt
// recorder, the devserver on loopback transcribing, the X11 paste into another application
// that has the focus, and the real database and recording folder.
#include "dictation_rig.h"

#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/async/detached.h"
#include "senvo_native_tools/audio_recorder/media_data_reader.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "clipboard_reader.h"
#include "paste_target_process.h"
#include "x11_test_display.h"

using namespace senvo;
using namespace std::chrono_literals;
using senvo::testing::Fault;
using senvo::testing::runTask;
using senvo::testing::toastTitles;
using DictationStatus = DictationRecordingStatus;

namespace {

// An address on which nothing listens: connections are refused.
QUrl refusingUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// pactl's output; throws when it fails.
QString pactl(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("pactl"), args);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        throw std::runtime_error("pactl " + args.join(' ').toStdString() + " failed");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The index of the module that provides the virtual microphone.
QString virtualMicrophoneModule() {
    const QString source =
        QStringLiteral("source_name=") + qEnvironmentVariable("SENVO_VMIC_SOURCE");
    for (const QString& line :
         pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
             .split('\n'))
        if (line.contains(QStringLiteral("module-remap-source")) &&
            line.split('\t').value(2).split(' ').contains(source))
            return line.section('\t', 0, 0);
    throw std::runtime_error("the virtual microphone's module is not loaded");
}

} // namespace

class DictationEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::DictationRig> rig;
    QString speech;

    // One dictation of `length` (silence is fine for the devserver's transcript).
    void dictate(DictationBloc& dictation, std::chrono::milliseconds length) {
        runTask(dictation.startRecording());
        QVERIFY(dictation.isRecording());
        QTest::qWait(int(length.count()));
        runTask(dictation.stopRecording(true));
    }

    QString fileOf(const Recording& row) const {
        return runTask(
            rig->storage().recordingFileStore->getRecordingPath({row.id, RecordingFileType::flac}));
    }

private slots:
    void initTestCase() {
        rig = std::make_unique<testing::DictationRig>();
        speech =
            rig->makeSpeech(QStringLiteral("Der Patient klagt seit Montag über leichten Husten"));
    }
    void cleanupTestCase() { rig.reset(); }
    void init() {
        rig->server().clearFaults();
        rig->server().clearRequests();
        larko::ToastCenter::shared().dismissAll();
    }

    void spokenDictationIsPastedAndStored() {
        auto dictation = rig->makeDictation();
        QList<DictationStatus> statuses;
        auto statusSubscription =
            dictation->controller().status.listen([&](DictationStatus s) { statuses << s; });
        const auto rowsBefore = rig->rows().size();
        const QString textBefore = rig->targetText();

        runTask(dictation->startRecording());
        QVERIFY(dictation->isRecording());
        rig->speak(speech);
        runTask(dictation->stopRecording(true));

        QCOMPARE(statuses,
                 (QList<DictationStatus>{DictationStatus::initial, DictationStatus::initial,
                                         DictationStatus::recording, DictationStatus::loadingData,
                                         DictationStatus::initial, DictationStatus::converting,
                                         DictationStatus::finished}));
        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        const Recording row = rig->rows().back();
        QCOMPARE(row.cloudRecordingId.value, row.id.value);
        QCOMPARE(row.sessionId, rig->storage().appSession.id);
        QCOMPARE(row.model, QStringLiteral("senvo-devserver-duration"));
        QCOMPARE(row.status, RecordingStatus::waiting);
        QCOMPARE(row.fileType, RecordingFileType::flac);
        QVERIFY(QRegularExpression(QStringLiteral("^Aufnahme von \\d+\\.\\d\\d Sekunden$"))
                    .match(row.generatedText)
                    .hasMatch());

        // The text arrived in the other application (whose field keeps earlier pastes).
        QTRY_COMPARE_WITH_TIMEOUT(rig->targetText(), textBefore + row.generatedText, 10000);

        // The audio stays on disk: the whole phrase, as FLAC.
        QFile audio(fileOf(row));
        QVERIFY(audio.open(QIODevice::ReadOnly));
        const QByteArray bytes = audio.readAll();
        QVERIFY(bytes.startsWith("fLaC"));
        // The history keeps whole milliseconds.
        const auto fileDuration =
            MediaDataReader::getMediaDurationFromBytes(RecordingFileType::flac, bytes);
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(fileDuration), row.duration);
        QVERIFY2(row.duration > 2s, qPrintable(QString::number(row.duration.count())));

        const auto uploads = rig->server().requestsTo(QStringLiteral("/main/v1/transcribe"));
        QCOMPARE(uploads.size(), 1);
        QVERIFY(uploads.front().header("Authorization").startsWith("Bearer "));
        QVERIFY(toastTitles().isEmpty());
    }

    // Whatever the backend does, the client does not crash, the audio stays and can be sent
    // again, and the next dictation works.
    void backendFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("refused");
        const QString path = QStringLiteral("/main/v1/transcribe");
        QTest::newRow("connection refused") << Fault{} << true;
        QTest::newRow("500 with a reason")
            << Fault{.path = path, .status = 500, .reason = "Internal Server Error"} << false;
        QTest::newRow("201 instead of 200")
            << Fault{.path = path, .status = 201, .reason = "Created"} << false;
        QTest::newRow("malformed answer") << Fault{.path = path, .bodyKind = "malformed"} << false;
        // Qt resends a request whose connection closed before any answer once: drop both.
        QTest::newRow("dropped connection")
            << Fault{.path = path, .drop = true, .times = 2} << false;
    }
    void backendFaults() {
        QFETCH(Fault, fault);
        QFETCH(bool, refused);
        // The same signed-in user, on an address where nothing listens.
        const auto unreachable =
            runTask(SenvoBackendBloc::create(rig->credentials(), refusingUrl()));
        auto failing = rig->makeDictation(
            refused ? std::make_shared<BackendManualGateway>(unreachable->manualGateway())
                    : nullptr);
        if (!refused)
            rig->server().script(fault);
        QList<DictationStatus> statuses;
        auto statusSubscription =
            failing->controller().status.listen([&](DictationStatus s) { statuses << s; });
        const auto rowsBefore = rig->rows().size();
        const QString textBefore = rig->targetText();
        const QDir files(rig->recordingsFolder());
        const auto filesBefore = files.entryList(QDir::Files).size();

        dictate(*failing, 600ms);

        QCOMPARE(statuses.last(), DictationStatus::error);
        // Nothing played into the microphone: the silence warning comes first.
        QCOMPARE(toastTitles(), (QStringList{DictationRecordingController::silenceWarning,
                                             "Error during recording"}));
        if (refused)
            QVERIFY2(testing::toastSubtitles().back().contains(QStringLiteral("refused")),
                     qPrintable(testing::toastSubtitles().back()));
        QCOMPARE(rig->rows().size(), rowsBefore);
        QCOMPARE(rig->targetText(), textBefore);
        QCOMPARE(files.entryList(QDir::Files).size(), filesBefore + 1);
        QVERIFY(!failing->isRecording());
        // The audio can be sent again: from the toast, and once the backend answers, it is.
        QCOMPARE(failing->controller().failedDictations.value().size(), 1);
        QCOMPARE(testing::toastTexts(larko::ToastCenter::ActionLabelRole).back(),
                 QStringLiteral("Erneut senden"));
        rig->server().clearFaults();
        int stored = 0;
        if (!refused) {
            failing->retryNewestFailedDictation();
            QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
            QVERIFY(!failing->hasFailedDictation());
            stored = 1;
        }

        // The next dictation works (on the devserver, without the fault).
        auto next = refused ? rig->makeDictation() : std::move(failing);
        dictate(*next, 600ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + stored + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig->targetText(), textBefore + rig->rows().back().generatedText,
                                  10000);
    }

    // Begun in one application, switched to another while the text was converted: the other
    // one gets nothing, and "Einfügen" brings the first back, which then receives the text.
    void textWaitsForTheWindowTheDictationBeganIn() {
        testing::PasteTargetProcess other{rig->injector().get()};
        other.start();
        QTRY_VERIFY(other.isFocused());
        rig->target().focus();
        auto dictation = rig->makeDictation();
        rig->server().script(Fault{.path = QStringLiteral("/main/v1/transcribe"), .delayMs = 700});
        const auto rowsBefore = rig->rows().size();
        const QString textBefore = rig->targetText();
        const QString otherBefore = other.text();

        QTimer::singleShot(800, &other, [&other] { other.focus(); }); // while converting
        dictate(*dictation, 600ms);
        QTRY_VERIFY(toastTitles().contains(TextDelivery::windowChangedTitle));
        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        const QString dictated = rig->rows().back().generatedText;
        QTest::qWait(300); // a paste that went out anyway would have arrived by now
        QCOMPARE(other.text(), otherBefore);
        QCOMPARE(rig->targetText(), textBefore);

        auto& toasts = larko::ToastCenter::shared();
        const int row = int(toastTitles().indexOf(TextDelivery::windowChangedTitle));
        QCOMPARE(
            toasts.data(toasts.index(row), larko::ToastCenter::ActionLabelsRole).toStringList(),
            (QStringList{"Kopieren", "Einfügen"}));
        toasts.runAction(toasts.data(toasts.index(row), larko::ToastCenter::IdRole).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig->targetText(), textBefore + dictated, 5000);
        QCOMPARE(other.text(), otherBefore);
        QVERIFY(!toastTitles().contains(TextDelivery::windowChangedTitle));
    }

    // An upload the backend dropped is sent again from its toast: the row keeps the time it was
    // recorded, the text lands on the clipboard, and the other application receives nothing.
    void droppedUploadIsSentAgainFromItsToast() {
        auto dictation = rig->makeDictation();
        rig->server().script(
            Fault{.path = QStringLiteral("/main/v1/transcribe"), .drop = true, .times = 2});
        const auto rowsBefore = rig->rows().size();
        const QString textBefore = rig->targetText();
        runTask(dictation->startRecording());
        rig->speak(speech);
        runTask(dictation->stopRecording(true));
        QCOMPARE(dictation->controller().status.value(), DictationStatus::error);
        const QList<FailedDictation> failed = dictation->controller().failedDictations.value();
        QCOMPARE(failed.size(), 1);
        QVERIFY(dictation->hasFailedDictation());

        auto& toasts = larko::ToastCenter::shared();
        const int errorRow = int(toastTitles().indexOf(QStringLiteral("Error during recording")));
        QVERIFY(errorRow >= 0);
        QCOMPARE(toasts.data(toasts.index(errorRow), larko::ToastCenter::ActionLabelRole),
                 QVariant(QStringLiteral("Erneut senden")));
        rig->server().clearFaults();
        QTest::qWait(1100); // a stored time of now would differ from the time recorded
        toasts.runAction(toasts.data(toasts.index(errorRow), larko::ToastCenter::IdRole).toInt());

        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        const Recording row = rig->rows().back();
        QCOMPARE(row.id, failed[0].id);
        QCOMPARE(row.createdAt.toSecsSinceEpoch(), failed[0].recordedAt.toSecsSinceEpoch());
        QVERIFY2(row.duration > 2s, qPrintable(QString::number(row.duration.count())));
        QVERIFY(!dictation->hasFailedDictation());
        QCOMPARE(testing::clipboardOfAnotherProcess(), row.generatedText);
        QVERIFY(toastTitles().contains(
            QString::fromUtf8(DictationRecordingController::retriedTextCopied)));
        QTest::qWait(300);
        QCOMPARE(rig->targetText(), textBefore);
    }

    // A backend that accepts the upload and never answers in time: the dictation gives up at its
    // time limit, long before the answer would come, keeps the audio for a retry, and the next
    // dictation works.
    void uploadThatNeverAnswersEndsAtItsTimeLimit() {
        const auto backend =
            runTask(SenvoBackendBloc::create(rig->credentials(), rig->server().baseUrl()));
        backend->api().setTimeLimits({.total = 1500ms, .stall = 1000ms});
        auto dictation =
            rig->makeDictation(std::make_shared<BackendManualGateway>(backend->manualGateway()));
        rig->server().script(
            Fault{.path = QStringLiteral("/main/v1/transcribe"), .delayMs = 20000});
        const auto rowsBefore = rig->rows().size();

        runTask(dictation->startRecording());
        QTest::qWait(600);
        larko::runDetached(dictation->stopRecording(true), QStringLiteral("stop"));
        QTRY_COMPARE(dictation->controller().status.value(), DictationStatus::converting);
        // Well before the backend's answer, 20 s away.
        QTRY_COMPARE_WITH_TIMEOUT(dictation->controller().status.value(), DictationStatus::error,
                                  8000);
        QVERIFY2(testing::toastSubtitles().back().contains(QStringLiteral("timed out")),
                 qPrintable(testing::toastSubtitles().back()));
        QCOMPARE(dictation->controller().failedDictations.value().size(), 1);
        QCOMPARE(rig->rows().size(), rowsBefore);

        rig->server().clearFaults();
        const QString textBefore = rig->targetText();
        dictate(*dictation, 600ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        // The paste runs on after the row is stored; the next test must not see it arrive.
        QTRY_COMPARE_WITH_TIMEOUT(rig->targetText(), textBefore + rig->rows().back().generatedText,
                                  10000);
    }

    // A slow answer while the next recording starts and finishes: both dictations end up
    // pasted and stored, the quicker one first.
    void slowTranscriptOverlapsTheNextRecording() {
        auto dictation = rig->makeDictation();
        rig->server().script(Fault{.path = QStringLiteral("/main/v1/transcribe"), .delayMs = 5000});
        const auto rowsBefore = rig->rows().size();
        const QString textBefore = rig->targetText();

        runTask(dictation->startRecording());
        QTest::qWait(400);
        larko::runDetached(dictation->stopRecording(true), QStringLiteral("slow stop"));
        QTRY_COMPARE(dictation->controller().status.value(), DictationStatus::converting);
        dictate(*dictation, 1200ms);

        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        const Recording quicker = rig->rows().back();
        QVERIFY(quicker.generatedText.startsWith(QStringLiteral("Aufnahme von 1.")));
        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 2, 15000);
        const Recording slower = rig->rows().back();
        QVERIFY(slower.generatedText.startsWith(QStringLiteral("Aufnahme von 0.")));
        QTRY_COMPARE_WITH_TIMEOUT(rig->targetText(),
                                  textBefore + quicker.generatedText + slower.generatedText, 10000);
        // Both recordings were silence: warnings only, no error.
        for (const QString& title : toastTitles())
            QCOMPARE(title, QString::fromUtf8(DictationRecordingController::silenceWarning));
    }

    // The microphone is removed while the user speaks into it (its PulseAudio module unloaded):
    // the recording ends there by itself, what was captured is sent and stored, and the user is
    // told. Last: the microphone is put back for whatever runs after.
    void removedMicrophoneSendsWhatWasCaptured() {
        auto dictation = rig->makeDictation();
        const auto rowsBefore = rig->rows().size();
        runTask(dictation->startRecording());
        QElapsedTimer recording;
        recording.start();
        QTest::qWait(1500);
        const QString module = virtualMicrophoneModule();
        const double captured = recording.elapsed() / 1000.0;
        pactl({QStringLiteral("unload-module"), module});
        QTRY_VERIFY(!dictation->isRecording());

        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        const Recording row = rig->rows().back();
        const double stored = std::chrono::duration<double>(row.duration).count();
        QVERIFY2(
            stored > captured - 0.3 && stored < captured + 0.5,
            qPrintable(QStringLiteral("stored %1 s, captured %2 s").arg(stored).arg(captured)));
        // The backend decoded the whole file.
        QVERIFY2(row.generatedText.startsWith(QStringLiteral("Aufnahme von %1.").arg(int(stored))),
                 qPrintable(row.generatedText));
        QVERIFY2(toastTitles().contains(
                     QString::fromUtf8(DictationRecordingController::microphoneLostTitle)),
                 qPrintable(toastTitles().join('|')));
        runTask(dictation->stopRecording(true)); // the key-up afterwards changes nothing
        QCOMPARE(rig->rows().size(), rowsBefore + 1);

        pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
               QStringLiteral("master=%1.monitor").arg(qEnvironmentVariable("SENVO_VMIC_SINK")),
               QStringLiteral("source_name=%1").arg(qEnvironmentVariable("SENVO_VMIC_SOURCE")),
               QStringLiteral("source_properties=\"device.description='%1'\"")
                   .arg(qEnvironmentVariable("SENVO_VMIC_DESCRIPTION"))});
    }
};

QTEST_MAIN(DictationEndToEndTest)
#include "tst_dictation_end_to_end.moc"
