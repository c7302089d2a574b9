// The global hotkey with the real parts: the X11 key hook seeing keys injected with XTest, a
// real dictation recording the PulseAudio virtual microphone, the devserver on loopback
// transcribing, the paste into another application that has the focus, the real database.
#include "dictation_rig.h"

#include "blocs/hotkey_bloc.h"
#include "blocs/navigation_bloc.h"
#include "fakes/fake_window_utils.h"
#include "support/log_lines.h"
#include "support/toasts.h"

#include "larko_components/toast/toast_center.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QTest>

// Xlib last: its macros break Qt headers included after it.
#include "x11_test_display.h"

using namespace senvo;
using senvo::testing::logCount;
using DictationStatus = DictationRecordingStatus;

namespace {
const QString rightMetaUp =
    QStringLiteral("Hotkey event: KeyCodeEvent(keyCode: 92, type: KeyCodeEventType.up)");
const QString tapIgnored = QStringLiteral("Stopping recording measured as single key event");
} // namespace

class HotkeyEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::DictationRig> rig;
    QString speech;
    FakeWindowUtils window;
    std::unique_ptr<NavigationBloc> navigation;
    std::unique_ptr<DictationBloc> dictation;
    std::unique_ptr<HotkeyBloc> hotkey;

    void pressHotkey() { rig->injector().key(XK_Super_R, true); }
    // Releases the hotkey and waits until the hook has reported it.
    void releaseHotkey() {
        const auto before = logCount(rightMetaUp);
        rig->injector().key(XK_Super_R, false);
        QTRY_COMPARE(logCount(rightMetaUp), before + 1);
    }

private slots:
    void initTestCase() {
        rig = std::make_unique<testing::DictationRig>(); // settings with the default hotkey, right
                                                         // Meta
        speech = rig->makeSpeech(QStringLiteral("Blutdruck im Normbereich, Puls regelmäßig"));
        navigation = std::make_unique<NavigationBloc>(rig->settings(), window);
        dictation = rig->makeDictation();
        hotkey = std::make_unique<HotkeyBloc>(*dictation, rig->settings(), *navigation,
                                              rig->native().tools().hotkeys());
        hotkey->initBloc();
    }
    void cleanupTestCase() {
        hotkey.reset();
        dictation.reset();
        rig.reset();
    }
    void init() {
        navigation->changeState(NavigationState::home());
        larko::ToastCenter::shared().dismissAll();
    }

    void heldHotkeyDictatesIntoTheFocusedApplication() {
        const auto rowsBefore = rig->rows().size();
        pressHotkey();
        QTRY_VERIFY(dictation->isRecording());
        rig->speak(speech);
        releaseHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        const Recording row = rig->rows().back();
        QVERIFY2(row.duration > std::chrono::seconds(2),
                 qPrintable(QString::number(row.duration.count())));
        QTRY_VERIFY_WITH_TIMEOUT(rig->targetText().endsWith(row.generatedText), 10000);
        QVERIFY(testing::toastTitles().isEmpty());
    }

    void hotkeyDoesNothingOnTheSettingsPage() {
        navigation->changePage(NavigationPage::Settings);
        const auto rowsBefore = rig->rows().size();
        const auto status = dictation->controller().status.value();
        pressHotkey();
        releaseHotkey(); // seen by the hook, ignored by the page
        QVERIFY(!dictation->isRecording());
        QCOMPARE(dictation->controller().status.value(), status);
        QCOMPARE(rig->rows().size(), rowsBefore);
    }

    void tapLeavesTheRecordingRunningUntilTheNextRelease() {
        const auto rowsBefore = rig->rows().size();
        // Released the moment the capture runs: well within the tap window.
        auto releaseOnStart = dictation->controller().status.listen([this](DictationStatus s) {
            if (s == DictationStatus::recording)
                rig->injector().key(XK_Super_R, false);
        });
        const auto tapsBefore = logCount(tapIgnored);
        pressHotkey();
        QTRY_COMPARE(logCount(tapIgnored), tapsBefore + 1);
        releaseOnStart.cancel();
        QVERIFY(dictation->isRecording());

        QTest::qWait(400); // long enough not to be too short
        QVERIFY(dictation->isRecording());
        pressHotkey(); // refused: already recording
        releaseHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(rig->rows().size(), rowsBefore + 1, 10000);
        QVERIFY(!dictation->isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(rig->targetText().endsWith(rig->rows().back().generatedText),
                                 10000);
    }
};

QTEST_MAIN(HotkeyEndToEndTest)
#include "tst_hotkey_end_to_end.moc"
