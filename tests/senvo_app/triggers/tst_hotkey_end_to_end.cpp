// The global hotkey with the real parts: the X11 key hook seeing keys injected with XTest, a
// real dictation recording the PulseAudio virtual microphone, the devserver on loopback
// transcribing, the paste into another application that has the focus, the real database.
#include "blocs/hotkey_bloc.h"

#include "blocs/dictation_bloc.h"
#include "blocs/navigation_bloc.h"
#include "fakes/fake_window_utils.h"
#include "support/log_lines.h"
#include "support/signed_in_dictation_run.h"
#include "support/toasts.h"

#include "larko_components/toast/toast_center.h"
#include "senvo_native_tools/audio_recorder/qt_audio_recorder.h"
#include "senvo_native_tools/native/platform_native_tools.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QTest>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_test_display.h"

using namespace senvo;
using senvo::testing::logCount;
using DictationStatus = DictationRecordingStatus;

namespace {

const QString rightMetaUp = QStringLiteral("Hotkey event: KeyCodeEvent(keyCode: 92, type: KeyCodeEventType.up)");

} // namespace

class HotkeyEndToEndTest : public QObject, testing::SignedInDictationRun {
    Q_OBJECT

    FakeWindowUtils window;
    std::unique_ptr<NavigationBloc> navigation;
    std::unique_ptr<PlatformNativeTools> native;
    std::unique_ptr<DictationBloc> dictation;
    std::unique_ptr<HotkeyBloc> hotkey;
    X11TestDisplay injector;
    std::unique_ptr<testing::PasteTargetProcess> target;

    // Releases the hotkey and waits until the hook has reported it.
    void releaseHotkey() {
        const auto before = logCount(rightMetaUp);
        injector.key(XK_Super_R, false);
        QTRY_COMPARE(logCount(rightMetaUp), before + 1);
    }

private slots:
    void initTestCase() {
        QVERIFY(injector.get());
        // With the default hotkey: right Meta.
        startSignedInRun(QStringLiteral("hotkey@example.org"), QStringLiteral("Blutdruck im Normbereich, Puls regelmäßig"));
        if (QTest::currentTestFailed())
            return;

        native = std::make_unique<PlatformNativeTools>();
        navigation = std::make_unique<NavigationBloc>(*settings, window);
        dictation = std::make_unique<DictationBloc>(
            *settings, DictationRecordingController::Parts{
                           storage.database, storage.appSession, storage.recordingFileStore,
                           std::make_shared<BackendManualGateway>(backend->manualGateway()),
                           native->tools().autoPaste(), [] { return std::make_unique<QtAudioRecorder>(); }});
        QTRY_VERIFY(dictation->selectedInputDevice()); // the virtual microphone, once listed
        hotkey = std::make_unique<HotkeyBloc>(*dictation, *settings, *navigation, native->tools().hotkeys());
        hotkey->initBloc();

        target = std::make_unique<testing::PasteTargetProcess>(injector.get());
        target->start();
        QTRY_VERIFY(target->isFocused());
    }
    void init() {
        navigation->changeState(NavigationState::home());
        larko::ToastCenter::shared().dismissAll();
    }
    void cleanupTestCase() {
        hotkey.reset();
        dictation.reset();
    }

    void heldHotkeyDictatesIntoTheFocusedApplication() {
        const auto rowsBefore = rows.size();
        injector.key(XK_Super_R, true);
        QTRY_VERIFY(dictation->isRecording());
        speak();
        releaseHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 1, 10000);
        const Recording row = rows.back();
        QVERIFY2(row.duration > std::chrono::seconds(2), qPrintable(QString::number(row.duration.count())));
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(row.generatedText), 10000);
        QVERIFY(testing::toastTitles().isEmpty());
    }

    void hotkeyDoesNothingOnTheSettingsPage() {
        navigation->changeState(NavigationState(NavigationState::Kind::Settings));
        const auto rowsBefore = rows.size();
        const auto status = dictation->controller().status.value();
        injector.key(XK_Super_R, true);
        releaseHotkey(); // seen by the hook, ignored by the page
        QVERIFY(!dictation->isRecording());
        QCOMPARE(dictation->controller().status.value(), status);
        QCOMPARE(rows.size(), rowsBefore);
    }

    void tapLeavesTheRecordingRunningUntilTheNextRelease() {
        const auto rowsBefore = rows.size();
        // Released the moment the capture runs: well within the tap window.
        auto releaseOnStart = dictation->controller().status.listen([this](DictationStatus s) {
            if (s == DictationStatus::recording)
                injector.key(XK_Super_R, false);
        });
        const auto singleKeyLines = logCount(QStringLiteral("Stopping recording measured as single key event"));
        injector.key(XK_Super_R, true);
        QTRY_COMPARE(logCount(QStringLiteral("Stopping recording measured as single key event")), singleKeyLines + 1);
        releaseOnStart.cancel();
        QVERIFY(dictation->isRecording());

        QTest::qWait(400); // long enough not to be too short
        QVERIFY(dictation->isRecording());
        injector.key(XK_Super_R, true); // refused: already recording
        releaseHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 1, 10000);
        QVERIFY(!dictation->isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(rows.back().generatedText), 10000);
    }
};

QTEST_MAIN(HotkeyEndToEndTest)
#include "tst_hotkey_end_to_end.moc"
