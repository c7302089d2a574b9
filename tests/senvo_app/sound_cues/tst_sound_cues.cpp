// The dictation's sound cues as a user hears them: the whole client under Xvfb, a hotkey
// dictation through XTest into the PulseAudio pipe microphone, and the speakers' monitor
// recorded meanwhile. The pipe microphone delivers nothing until the test writes into it, so
// the capture runs for a while before its first sample arrives: the start cue must wait for
// that sample, the stop cue for the end of the capture, and without the setting there is no
// sound at all.
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "signed_in_client.h"
#include "startup.h"

#include "support/sink_monitor.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/sound_cues/qt_sound_cue_player.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Xlib last: its macros break Qt headers included after it.
#include "x11_pointer.h"
#include "x11_test_display.h"
#include "x11_window_observer.h"

using namespace senvo;

namespace {

constexpr double startPitch = 880.0;
constexpr double stopPitch = 587.33;

// One second of a loud tone, as the microphone's samples.
QByteArray oneSecondOfTone() {
    std::vector<std::int16_t> samples(16000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::sin(double(i) * 0.2) * 12000);
    return QByteArray(reinterpret_cast<const char*>(samples.data()),
                      qsizetype(samples.size() * sizeof(std::int16_t)));
}

} // namespace

class SoundCuesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::SignedInClient> client;
    X11WindowObserver x11;
    X11TestDisplay input;
    X11Pointer pointer{input};
    testing::SinkMonitor monitor;
    // The pipe microphone: it hears only what is written here.
    QFile microphone{qEnvironmentVariable("SENVO_PIPE_FIFO")};

    AuthenticatedCore& core() { return client->core(); }
    DictationBloc& dictation() { return *core().dictationBloc; }

    // Scrolls the settings list so that the item is inside the window.
    void reveal(QQuickItem* item) {
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
            if (p->objectName() != QLatin1String("settingsList"))
                continue;
            auto* content = p->property("contentItem").value<QQuickItem*>();
            const double top = item->mapToItem(content, QPointF(0, 0)).y();
            const double maxY =
                std::max(0.0, p->property("contentHeight").toDouble() - p->height());
            p->setProperty("contentY", std::clamp(top - p->height() / 3, 0.0, maxY));
            QTRY_VERIFY(!p->property("moving").toBool());
            break;
        }
    }
    void click(QQuickItem* item) {
        QVERIFY(item);
        QTest::qWait(400); // the page has slid in and come to rest
        client->layOut();
        reveal(item);
        client->layOut();
        pointer.clickCentre(item);
    }

    void goTo(NavigationPage page, const QString& shownItem) {
        core().navigationBloc->changePage(page);
        QTRY_VERIFY(client->shown(shownItem));
    }

    // Presses the hotkey with the microphone silent; the capture runs, yet no sample has come.
    void pressHotkeyWithoutSound() {
        input.key(XK_Super_R, true);
        QTRY_VERIFY(dictation().isRecording());
    }
    void speak() {
        const QByteArray tone = oneSecondOfTone();
        QCOMPARE(microphone.write(tone), tone.size());
    }
    // Releases the hotkey and waits until the capture has ended and the dictation moved on.
    void releaseHotkey() {
        input.key(XK_Super_R, false);
        QTRY_VERIFY_WITH_TIMEOUT(dictation().status() != DictationRecordingStatus::recording, 5000);
    }

    void waitUntilDone() {
        QTRY_VERIFY_WITH_TIMEOUT(dictation().status() == DictationRecordingStatus::finished ||
                                     dictation().status() == DictationRecordingStatus::error,
                                 15000);
    }

private slots:
    void initTestCase() {
        QVERIFY(x11.get());
        QVERIFY(input.get());
        QVERIFY(monitor.start());
        QVERIFY(microphone.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        client = std::make_unique<testing::SignedInClient>();
        client->start({.inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                           qEnvironmentVariable("SENVO_PIPE_SOURCE")}});
        QTRY_VERIFY_WITH_TIMEOUT(dictation().selectedInputDevice().has_value(), 10000);
    }
    void cleanupTestCase() { client.reset(); }
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        larko::ToastCenter::shared().dismissAll();
    }

    // The sounds compiled into the client: short, quiet, and without a click at either end.
    void cueSoundsAreShortQuietAndSmooth_data() {
        QTest::addColumn<bool>("start");
        QTest::newRow("start") << true;
        QTest::newRow("stop") << false;
    }
    void cueSoundsAreShortQuietAndSmooth() {
        QFETCH(bool, start);
        const SoundCue cue = start ? SoundCue::start : SoundCue::stop;
        QFile file(QtSoundCuePlayer::soundUrl(cue).toString().replace(QStringLiteral("qrc:"),
                                                                      QStringLiteral(":")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 8) == "WAVEfmt ");
        std::uint32_t rate = 0;
        std::memcpy(&rate, wav.constData() + 24, 4);
        std::vector<std::int16_t> samples(std::size_t(wav.size() - 44) / 2);
        std::memcpy(samples.data(), wav.constData() + 44, samples.size() * 2);
        QVERIFY(rate > 0);
        QVERIFY2(samples.size() * 1000 / rate <= 150, qPrintable(QString::number(samples.size())));
        int peak = 0;
        for (const auto s : samples)
            peak = std::max(peak, std::abs(int(s)));
        // Audible, but no louder than -20 dBFS.
        QVERIFY2(peak > 1000 && peak <= 3277, qPrintable(QString::number(peak)));
        QVERIFY(std::abs(samples.front()) < 100 && std::abs(samples.back()) < 100);
    }

    // Off by default: a whole dictation makes no sound.
    void noSoundWithoutTheSetting() {
        QVERIFY(!client->settings().currentAppSettings().soundCues);
        monitor.reset();
        pressHotkeyWithoutSound();
        speak();
        QTest::qWait(1200);
        releaseHotkey();
        monitor.listen(800);
        QVERIFY2(monitor.soundMs() == 0, qPrintable(monitor.envelope()));
        waitUntilDone();
    }

    // Switched on in the settings' dictation section; then the start cue follows the first
    // sample and not the start, and the stop cue follows the end of the capture.
    void cuesFollowTheCapture() {
        goTo(NavigationPage::Settings, QStringLiteral("soundCuesTile"));
        click(client->shown(QStringLiteral("soundCuesTile")));
        QTRY_VERIFY(client->settings().currentAppSettings().soundCues);
        QTRY_VERIFY(client->shown(QStringLiteral("soundCuesTile"))->property("value").toBool());
        QTest::qWait(300);
        client->saveScreenshot(QStringLiteral("settings-sound-cues-on.png"));
        goTo(NavigationPage::Home, QStringLiteral("homePage"));

        monitor.reset();
        pressHotkeyWithoutSound();
        monitor.listen(700);
        QVERIFY2(monitor.soundMs() == 0, qPrintable(monitor.envelope()));

        monitor.reset();
        speak();
        monitor.listen(600);
        QCOMPARE(monitor.soundRuns().size(), 1);
        QVERIFY2(monitor.soundRuns().front() <= 150, qPrintable(monitor.envelope()));
        QVERIFY2(std::abs(monitor.soundFrequency() - startPitch) < 60,
                 qPrintable(QString::number(monitor.soundFrequency())));

        // Nothing more while the capture runs.
        monitor.reset();
        QTest::qWait(400);
        monitor.listen(100);
        QVERIFY2(monitor.soundMs() == 0, qPrintable(monitor.envelope()));

        releaseHotkey();
        monitor.listen(800);
        QCOMPARE(monitor.soundRuns().size(), 1);
        QVERIFY2(monitor.soundRuns().front() <= 150, qPrintable(monitor.envelope()));
        QVERIFY2(std::abs(monitor.soundFrequency() - stopPitch) < 60,
                 qPrintable(QString::number(monitor.soundFrequency())));
        waitUntilDone();
    }
};

int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    SoundCuesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sound_cues.moc"
