// The signed-in screens as a person uses them: the real client window signed in against the
// devserver, speech played into the PulseAudio virtual microphone, keys and pointer injected
// through the X server (XTest), the text pasted into another application. Dictates by the global
// hotkey, the record button and the in-window hotkey; follows the status line, the home list and
// the history; shows the error explanations; checks the compact view; and keeps screenshots of
// every screen in both themes in artifacts/.
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "dictation_rig.h"
#include "signed_in_client.h"
#include "startup.h"

#include "support/devserver_fixture.h"
#include "support/log_lines.h"
#include "support/wait_for.h"
#include "support/window_size.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/log/log.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <optional>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_pointer.h"
#include "x11_test_display.h"
#include "x11_window_observer.h"

using namespace senvo;
using senvo::testing::runTask;

namespace {

const QString transcribePath = QStringLiteral("/main/v1/transcribe");

} // namespace

class SignedInScreensTest : public QObject {
    Q_OBJECT

    QTemporaryDir speechDir;
    QString speech;
    std::unique_ptr<testing::SignedInClient> client;
    QQuickWindow* window = nullptr;
    Window xid = 0;
    X11WindowObserver x11;
    X11TestDisplay input;
    X11Pointer pointer{input};
    std::unique_ptr<testing::PasteTargetProcess> target;
    // Every text the status line showed, in order.
    QStringList statusTexts;
    QMetaObject::Connection statusWatch;

    AuthenticatedCore& core() { return client->core(); }
    RecordingsModel& recordings() { return *core().recordingsModel(); }
    testing::DevServerFixture& server() { return client->server(); }
    QList<QQuickItem*> allShown(const QString& name) { return client->allShown(name); }
    QQuickItem* shown(const QString& name) { return client->shown(name); }
    void layOut() { client->layOut(); }

    void click(QQuickItem* item) {
        layOut();
        pointer.clickCentre(item);
    }

    // The window's size on the X server for a logical size; at a fractional scale the server's
    // pixels may differ from the exact product by rounding.
    bool windowHasSize(double width, double height) {
        const QSize expected = testing::deviceSize(*window, width, height);
        const QSize actual = x11.size(xid);
        const int slack = window->devicePixelRatio() == 1.0 ? 0 : 2;
        return std::abs(actual.width() - expected.width()) <= slack &&
               std::abs(actual.height() - expected.height()) <= slack;
    }

    void changeSettings(const AppSettingsChanges& changes) { client->changeSettings(changes); }

    void goTo(NavigationPage page, const QString& shownItem) {
        core().navigationBloc->changePage(page);
        QTRY_VERIFY(shown(shownItem));
        layOut();
    }

    void followStatusLine() {
        QObject::disconnect(statusWatch);
        statusTexts.clear();
        QQuickItem* text = shown(QStringLiteral("recordingStatusText"));
        if (!text)
            text = window->contentItem()->findChild<QQuickItem*>(
                QStringLiteral("recordingStatusText"));
        QVERIFY(text);
        statusWatch =
            QObject::connect(text, SIGNAL(textChanged(QString)), this, SLOT(onStatusText()));
    }

    // Holds the right Windows key (the default hotkey) while the phrase plays into the
    // microphone, then waits until the dictation's row is in the list.
    void dictateWithHotkey(const QString& wav) {
        const int before = recordings().rowCount();
        input.key(XK_Super_R, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        testing::playIntoVirtualMicrophone(wav);
        input.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(recordings().rowCount(), before + 1, 15000);
    }

    // A hotkey dictation that the backend refuses with 503.
    void failADictation() {
        server().script({.path = transcribePath, .status = 503, .reason = "Service Unavailable"});
        input.key(XK_Super_R, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        QTest::qWait(700);
        input.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(core().dictationBloc->status(), DictationRecordingStatus::error,
                                  10000);
    }

    // The newest recording's text as the list shows it, checking that it is the lowest entry.
    QString newestShownText() {
        layOut();
        const QList<QQuickItem*> tiles = allShown(QStringLiteral("recordingCard"));
        if (tiles.isEmpty())
            return QStringLiteral("<no entry shown>");
        const auto lowest =
            std::max_element(tiles.begin(), tiles.end(), [](QQuickItem* a, QQuickItem* b) {
                return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
            });
        QQuickItem* transcript = nullptr;
        for (auto* child : (*lowest)->findChildren<QQuickItem*>(QStringLiteral("transcript")))
            transcript = child;
        return transcript ? transcript->property("text").toString() : QString();
    }

    QString newestRowText() {
        return recordings()
            .data(recordings().index(0), RecordingsModel::DisplayTextRole)
            .toString();
    }

    void saveScreenshot(const QString& name) {
        layOut();
        QTest::qWait(150);
        // The variants of this test keep pictures of their own.
        QString suffix;
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            suffix += QStringLiteral("-scaled");
        if (qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
            suffix += QStringLiteral("-opengl");
        client->saveScreenshot(QStringLiteral("screen-%1%2.png").arg(name, suffix));
    }

public slots:
    void onStatusText() {
        if (auto* text = qobject_cast<QQuickItem*>(sender())) {
            const QString value = text->property("text").toString();
            if (statusTexts.isEmpty() || statusTexts.last() != value)
                statusTexts << value;
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(x11.get());
        QVERIFY(input.get());
        speech = testing::writeSpeech(
            speechDir.path(), QStringLiteral("Die Wunde heilt gut, Verband morgen wechseln"));
        // Another application holds the focus: the one the user dictates into.
        target = std::make_unique<testing::PasteTargetProcess>(input.get());
        target->start();
        QTRY_VERIFY_WITH_TIMEOUT(target->isFocused(), 10000);

        client = std::make_unique<testing::SignedInClient>();
        client->start({.themeMode = AppThemeMode::light,
                       .inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                           qEnvironmentVariable("SENVO_VMIC_SOURCE")}});
        window = &client->window();
        xid = window->winId();
        QTRY_VERIFY_WITH_TIMEOUT(core().dictationBloc->selectedInputDevice().has_value(), 10000);
    }

    void cleanupTestCase() {
        QObject::disconnect(statusWatch);
        client.reset();
        target.reset();
    }

    void init() {
        // A script error in a view is a fault even when the screen looks right.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        server().clearFaults();
        larko::ToastCenter::shared().dismissAll();
        pointer.park();
        if (target->isFocused())
            target->focus();
    }

    // Before any dictation the status area tells how to start one, with the hotkey's name.
    void instructionNamesTheHotkey() {
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        QQuickItem* instruction = shown(QStringLiteral("recordingInstruction"));
        QVERIFY(instruction);
        QVERIFY2(instruction->property("text").toString().contains(QStringLiteral("Win (Rechts)")),
                 qPrintable(instruction->property("text").toString()));
        QTRY_VERIFY(windowHasSize(450, 600));
        saveScreenshot(QStringLiteral("home-idle-light"));
    }

    // The global hotkey while another application has the focus: the status line runs through
    // the dictation, the text lands in that application, and the entry appears at the bottom
    // of the home list.
    void hotkeyDictatesIntoTheFocusedApplication() {
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        const QString textBefore = target->text();
        input.key(XK_Super_R, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        followStatusLine();
        statusTexts << shown(QStringLiteral("recordingStatusText"))->property("text").toString();
        testing::playIntoVirtualMicrophone(speech);
        input.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(recordings().rowCount(), 1, 15000);

        QTRY_COMPARE(statusTexts.last(), QStringLiteral("Aufnahme beendet"));
        QVERIFY2(statusTexts.indexOf(QStringLiteral("Aufnahme läuft...")) >= 0 &&
                     statusTexts.indexOf(QStringLiteral("Aufnahme läuft...")) <
                         statusTexts.indexOf(QStringLiteral("Konvertieren...")),
                 qPrintable(statusTexts.join(QStringLiteral(" | "))));
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(newestRowText()), 10000);
        QVERIFY(target->text().size() > textBefore.size());
        QTRY_COMPARE(newestShownText(), newestRowText());
    }

    // The record button clicked with the pointer starts and stops a dictation just the same.
    // The click activates the client's window (Qt does on an X server without a window manager,
    // as the system does on Windows), so the text goes where the focus is then: the client's
    // own window, not the other application.
    void recordButtonDictates() {
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        const int before = recordings().rowCount();
        const QString targetBefore = target->text();
        QQuickItem* button = shown(QStringLiteral("recordButton"));
        QVERIFY(button);
        QCOMPARE(button->property("tooltip").toString(), QStringLiteral("Aufnahme starten"));
        click(button);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        QTRY_VERIFY(shown(QStringLiteral("vuMeter")));
        QCOMPARE(shown(QStringLiteral("recordButton"))->property("tooltip").toString(),
                 QStringLiteral("Aufnahme stoppen"));
        testing::playIntoVirtualMicrophone(speech);
        click(shown(QStringLiteral("recordButton")));
        QTRY_COMPARE_WITH_TIMEOUT(recordings().rowCount(), before + 1, 15000);
        QTRY_COMPARE(newestShownText(), newestRowText());
        QVERIFY(newestRowText().startsWith(QStringLiteral("Aufnahme von ")));
        QCOMPARE(QGuiApplication::focusWindow(), window);
        QTest::qWait(300);
        QCOMPARE(target->text(), targetBefore);
        target->focus();
        QTRY_VERIFY(QGuiApplication::focusWindow() != window);
    }

    // With the client's window focused, the window's own key events and the global hook both
    // see the hotkey; the dictation starts once.
    void inWindowHotkeyStartsTheDictationOnce() {
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        // What the window manager does when the user clicks the window (this X server has none).
        XSetInputFocus(input.get(), xid, RevertToParent, CurrentTime);
        XSync(input.get(), False);
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
        const int before = recordings().rowCount();
        const QDir files(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QStringLiteral("/recording_file_store/recordings"));
        const auto filesBefore = files.entryList(QDir::Files).size();
        larko::LogHistory::shared().clear();
        input.key(XK_Super_R, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        QTest::qWait(700);
        input.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(recordings().rowCount(), before + 1, 15000);
        QTest::qWait(500);
        QCOMPARE(recordings().rowCount(), before + 1);
        QCOMPARE(files.entryList(QDir::Files).size(), filesBefore + 1);
        // Both paths asked: the second start was refused.
        const auto refusals =
            testing::logCount(
                QStringLiteral("Recording already in progress, cannot start a new one")) +
            testing::logCount(QStringLiteral("Start recording is blocked")) +
            testing::logCount(QStringLiteral("Already recording, cannot start a new recording"));
        QVERIFY2(refusals >= 1,
                 qPrintable(larko::LogHistory::shared().lines().join(QLatin1Char('\n'))));
        target->focus();
        QTRY_VERIFY(QGuiApplication::focusWindow() != window);
    }

    // The history lists every dictation, newest at the bottom, and one made while it is open
    // appears at once.
    void historyShowsADictationMadeWhileOpen() {
        goTo(NavigationPage::History, QStringLiteral("historyPage"));
        const int tilesBefore = int(allShown(QStringLiteral("recordingCard")).size());
        QCOMPARE(tilesBefore, recordings().rowCount());
        dictateWithHotkey(speech);
        QTRY_COMPARE(int(allShown(QStringLiteral("recordingCard")).size()), tilesBefore + 1);
        QTRY_COMPARE(newestShownText(), newestRowText());
        saveScreenshot(QStringLiteral("history-light"));
    }

    // A failing backend: the status turns red; clicking it explains, and offers to send the
    // dictation again. A too-short press gets its own explanation.
    void errorsAreExplained() {
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        failADictation();
        QQuickItem* status = shown(QStringLiteral("recordingStatusText"));
        QCOMPARE(status->property("text").toString(), QStringLiteral("Fehler bei der Aufnahme"));
        const QColor red = status->property("color").value<QColor>();
        QVERIFY2(red.red() > 200 && red.green() < 100, qPrintable(red.name()));
        saveScreenshot(QStringLiteral("home-error-light"));

        click(shown(QStringLiteral("recordingStatus")));
        QTRY_VERIFY(shown(QStringLiteral("infoModalMessage")));
        QCOMPARE(shown(QStringLiteral("modalTitle"))->property("text").toString(),
                 QStringLiteral("Fehler bei der Aufnahme"));
        QTRY_COMPARE(shown(QStringLiteral("infoModalMessage"))->property("text").toString(),
                     QStringLiteral("Ein unbekannter Fehler ist aufgetreten. Bitte versuche es "
                                    "erneut."));
        QVERIFY(shown(QStringLiteral("retryDictation")));
        input.tap(XK_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("infoModalMessage")));

        // Held just past the tap window and released before the shortest recording.
        const QString tooShort = QStringLiteral(
            "Die Aufnahme war zu kurz. Bitte versuche es erneut und sprich etwas länger.");
        input.key(XK_Super_R, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        QTest::qWait(180);
        input.key(XK_Super_R, false);
        QTRY_VERIFY(core().dictationBloc->recordingWasTooShort());
        click(shown(QStringLiteral("recordingStatus")));
        QTRY_VERIFY(shown(QStringLiteral("infoModalMessage")));
        QCOMPARE(shown(QStringLiteral("infoModalMessage"))->property("text").toString(), tooShort);
        QVERIFY(!shown(QStringLiteral("retryDictation")));
        input.tap(XK_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("infoModalMessage")));
    }

    // The compact view: 320 × 120, the header, the history button, the status and the record
    // button, nothing else; its history button opens the history.
    void compactViewIsTheBarAlone() {
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        changeSettings({.homePageType = HomePageType::small});
        QTRY_VERIFY(windowHasSize(320, 120));
        QTRY_VERIFY(shown(QStringLiteral("historyButton")));
        QVERIFY(shown(QStringLiteral("desktopHeader")));
        QVERIFY(shown(QStringLiteral("recordButton")));
        QVERIFY(shown(QStringLiteral("recordingStatus")) ||
                shown(QStringLiteral("recordingInstruction")));
        QVERIFY(!shown(QStringLiteral("homeRecordings")));
        QVERIFY(allShown(QStringLiteral("recordingCard")).isEmpty());
        saveScreenshot(QStringLiteral("compact-light"));

        click(shown(QStringLiteral("historyButton")));
        QTRY_VERIFY(shown(QStringLiteral("historyPage")));
        QTRY_VERIFY(windowHasSize(450, 600));
        core().navigationBloc->goBack();
        QTRY_VERIFY(windowHasSize(320, 120));
        changeSettings({.homePageType = HomePageType::expanded});
        QTRY_VERIFY(windowHasSize(450, 600));
    }

    // The dark theme's pictures: home while recording with levels, the error, the compact
    // view and the history.
    void darkThemeScreenshots() {
        changeSettings({.themeMode = AppThemeMode::dark});
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        saveScreenshot(QStringLiteral("home-dark"));

        input.key(XK_Super_R, true);
        QTRY_VERIFY(core().dictationBloc->isRecording());
        QProcess player;
        player.start(QStringLiteral("paplay"),
                     {"--device=" + qEnvironmentVariable("SENVO_VMIC_SINK"), speech});
        QTRY_VERIFY_WITH_TIMEOUT(core().dictationBloc->amplitudes().size() > 25, 10000);
        saveScreenshot(QStringLiteral("home-recording-dark"));
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, 30000);
        input.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(core().dictationBloc->status(),
                                  DictationRecordingStatus::finished, 15000);

        goTo(NavigationPage::History, QStringLiteral("historyPage"));
        saveScreenshot(QStringLiteral("history-dark"));

        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        failADictation();
        larko::ToastCenter::shared().dismissAll();
        saveScreenshot(QStringLiteral("home-error-dark"));

        changeSettings({.homePageType = HomePageType::small});
        QTRY_VERIFY(windowHasSize(320, 120));
        saveScreenshot(QStringLiteral("compact-dark"));
        changeSettings({.themeMode = AppThemeMode::light, .homePageType = HomePageType::expanded});
    }
};

int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    SignedInScreensTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signed_in_screens.moc"
