// The home screen's recording bar in a real window, driven by a real dictation: scripted
// recorder, manual clock, real database. Needs a display (run-with.sh --display).
#include "blocs/dictation_bloc.h"
#include "blocs/hotkey_bloc.h"
#include "blocs/navigation_bloc.h"
#include "qml_plugins.h"
#include "utils/key_events.h"

#include "../dictation/dictation_fakes.h"
#include "fakes/fake_native_tools_platform.h"
#include "fakes/fake_window_utils.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_key_value_store.h"
#include "support/screens.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "senvo_db/src/db/storage/storage_provider_bloc.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <QAccessible>
#include <QDir>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace senvo;
using namespace std::chrono_literals;
using senvo::testing::FakeTranscripts;
using senvo::testing::RecorderScript;
using senvo::testing::runTask;
using senvo::testing::ScriptedRecorder;
using Status = DictationRecordingStatus;

namespace {

// The answer the scripted transcription gives in the tests where a dictation succeeds.
const MainCreateTranscriptResult transcript{QStringLiteral("senvo-de-1"),
                                            QStringLiteral("Befund unauffällig.")};
// Contains the name of the default hotkey, so the test that uses it also fixes that default.
const QString defaultInstruction = QStringLiteral(
    "Klicke den Aufnahme-Button oder halte Win (Rechts) gedrückt, um die Transkription starten");
const QString tooShortMessage =
    QStringLiteral("Die Aufnahme war zu kurz. Bitte versuche es erneut und sprich etwas länger.");
const QString unknownErrorMessage =
    QStringLiteral("Ein unbekannter Fehler ist aufgetreten. Bitte versuche es erneut.");

// Popups hang their items under the window's overlay: search the visual tree.
QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    // Depth first, starting with the root itself, and the first match wins. Hidden items are found
    // as well: a null result means that the item does not exist, while visibility has to be asked
    // with shown().
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

// Whether the item and all its ancestors are shown.
bool shown(const QQuickItem* item) {
    // isVisible() already covers the ancestors, while opacity() is the item's own value only. A
    // null item counts as not shown, so a lookup can be passed in directly.
    return item && item->isVisible() && item->opacity() > 0;
}

// The repeater's itemAt() is reached by name, as Qt offers no public C++ class for it. The result
// stays null if the index is out of range or the call fails.
QQuickItem* repeated(QQuickItem* repeater, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                              Q_ARG(int, index));
    return item;
}

// Reads the name as a screen reader gets it, not the QML property. An item without an accessible
// interface yields an empty name, and accessibleRole() then yields NoRole.
QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}
QAccessible::Role accessibleRole(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->role() : QAccessible::NoRole;
}

// Counts frames the window presents and timer events delivered anywhere in the process.
class WakeCounter : public QObject {
public:
    // A threaded render loop emits frameSwapped on the render thread. The direct connection counts
    // there, at the moment of the swap, which is why the counter is atomic.
    explicit WakeCounter(QQuickWindow& window) {
        connect(
            &window, &QQuickWindow::frameSwapped, this, [this] { ++frames; }, Qt::DirectConnection);
        // A filter on the application object sees events before their receivers do, so no timer
        // has to be known in advance. Counting lasts from construction to destruction, and tests
        // set the span with a block.
        qApp->installEventFilter(this);
    }
    ~WakeCounter() override { qApp->removeEventFilter(this); }

    std::atomic<int> frames = 0;
    QStringList timerReceivers;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Notes the class and object name of the receiver, so a failure message tells whose timer
        // fired.
        if (event->type() == QEvent::Timer)
            timerReceivers << QString::fromLatin1(receiver->metaObject()->className()) + "/" +
                                  receiver->objectName();
        // False passes each event on: the counter watches without changing what happens.
        return false;
    }
};

// Every text an item shows, in order.
class TextRecorder : public QObject {
    Q_OBJECT

public:
    explicit TextRecorder(QQuickItem* item)
        : item_(item) {
        // Connected by signature, since the class of a QML text is not public. That form needs a
        // slot known to the meta-object system, hence Q_OBJECT and note().
        connect(item, SIGNAL(textChanged(QString)), this, SLOT(note()));
    }
    QStringList texts;

private slots:
    // Records every change as it happens, also texts that are replaced before a polling check
    // could see them. The text shown at construction is not in the list.
    void note() { texts << item_->property("text").toString(); }

private:
    QQuickItem* item_;
};

} // namespace

// A scripted recorder, a manual clock and a fake platform stand in for the hardware, while the
// dictation, its settings and the database are real. Tests act through the bar's items and check
// both the bar and the state of the dictation. init() and cleanup() renew the objects for each
// test; the directory and the script stay.
class RecordingBarTest : public QObject {
    Q_OBJECT

    QTemporaryDir support;
    std::unique_ptr<StorageProviderBloc> provider;
    SignedInStorage storage;
    // Shared by all recorders the factory makes, and the tests' way into a running recording:
    // levels added here arrive at the dictation.
    RecorderScript script;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<FakeTranscripts> transcripts;
    std::unique_ptr<FakeSenvoNativeToolsPlatform> nativeSide;
    std::unique_ptr<AutoPasteService> paste;
    std::unique_ptr<HotkeyService> hotkeys;
    std::unique_ptr<MemoryKeyValueStore> settingsStore;
    std::unique_ptr<AppSettingsBloc> settings;
    FakeWindowUtils windowUtils;
    std::unique_ptr<NavigationBloc> navigation;
    std::unique_ptr<DictationBloc> dictation;
    std::unique_ptr<HotkeyBloc> hotkeyBloc;
    std::unique_ptr<QQuickView> view;

    // Reads the storage, transcripts, paste service and clock, so init() calls it only after these
    // exist. The recorder comes from a factory, as each dictation gets a new one.
    DictationRecordingController::Parts parts() {
        return {storage.database,
                storage.appSession,
                storage.recordingFileStore,
                transcripts,
                *paste,
                [this] { return std::make_unique<ScriptedRecorder>(script); },
                clock};
    }

    // The bar at the bottom of a window of the given size.
    QQuickItem* showBar(QSize size, bool compact = false, bool dark = false) {
        // Replaces any earlier view, so a test can show the bar twice over the same dictation.
        // Every failure yields null, and callers wrap the call in QVERIFY to stop there.
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral(SENVO_QML_IMPORT_DIR));
        // The scene takes its size from the window, so resize() alone decides how wide the bar is.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Must come before setSource(), which creates the scene and applies these values while
        // doing so.
        view->setInitialProperties(
            {{QStringLiteral("dictationBloc"), QVariant::fromValue(dictation.get())},
             {QStringLiteral("hotkeyBloc"), QVariant::fromValue(hotkeyBloc.get())},
             {QStringLiteral("compact"), compact},
             {QStringLiteral("dark"), dark}});
        view->setSource(QUrl(QStringLiteral("qrc:/recording_bar_host.qml")));
        if (view->status() != QQuickView::Ready) {
            qWarning() << view->errors();
            return nullptr;
        }
        view->resize(size);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        // No window manager on the test server: Qt sets the X input focus itself.
        view->requestActivate();
        // Tab, Space and Escape go to the focus window, so a test may send keys only after this
        // wait has ended.
        if (!QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == view.get(); }))
            return nullptr;
        return item(QStringLiteral("recordingBar"));
    }
    QQuickItem* item(const QString& objectName) {
        return findItem(view->contentItem(), objectName);
    }
    // The placeholder keeps a missing item apart from one that shows an empty text when a
    // comparison fails.
    QString text(const QString& objectName) {
        QQuickItem* found = item(objectName);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    void click(QQuickItem* target) { testing::clickCentre(*target); }
    void startRecording() {
        // The recording starts asynchronously after the click, hence the wait. If it fails, the
        // check leaves just this helper; the test is marked as failed but its next lines still
        // run.
        click(item(QStringLiteral("recordButton")));
        QTRY_VERIFY(dictation->isRecording());
    }
    // Level readings of the running recording, each in dBFS.
    void levels(int count, double dbfs) {
        // Returns without waiting: the dictation has taken in the readings by the time the loop
        // ends, as the test of 30 readings checks at once.
        for (int i = 0; i < count; ++i)
            script.levels.add({dbfs, dbfs});
    }

private slots:
    void initTestCase() {
        // The pattern matches every message, an empty one included, so any warning at all fails
        // the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
        // No assistive technology is connected in a test run, so accessibility is switched on by
        // hand for the checks of names and roles.
        QAccessible::setActive(true);
    }

    void init() {
        // A pattern holds only for the test function in which it was set, so it is set again for
        // each.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
        // Every test opens its storage in the same directory, which lives as long as the test
        // object.
        provider = StorageProviderBloc::create(support.path());
        storage = runTask(prepareSignedInStorage(*provider));
        // The script is a plain member that is not rebuilt, so the starts and the stop delay left
        // by an earlier test are cleared by hand.
        script.starts.clear();
        script.stopLatency = 0ms;
        clock = std::make_shared<ManualClock>();
        transcripts = std::make_shared<FakeTranscripts>();
        nativeSide = std::make_unique<FakeSenvoNativeToolsPlatform>();
        // The services are given references to the fake platform, which therefore has to exist
        // first.
        paste = std::make_unique<AutoPasteService>(*nativeSide);
        hotkeys = std::make_unique<HotkeyService>(*nativeSide);
        settingsStore = std::make_unique<MemoryKeyValueStore>();
        settings = std::make_unique<AppSettingsBloc>(*settingsStore);
        navigation = std::make_unique<NavigationBloc>(*settings, windowUtils);
        // The order is fixed by the references: the settings before the navigation and the
        // dictation, and the hotkeys last, as they take all three.
        dictation = std::make_unique<DictationBloc>(*settings, parts());
        hotkeyBloc = std::make_unique<HotkeyBloc>(*dictation, *settings, *navigation, *hotkeys);
    }
    void cleanup() {
        // The view goes first, because its scene holds plain pointers to the dictation and the
        // hotkeys. The hotkeys then go before the objects they refer to, and the settings after
        // all their users.
        view.reset();
        hotkeyBloc.reset();
        dictation.reset();
        navigation.reset();
        settings.reset();
        storage.database.reset();
        larko::ToastCenter::shared().dismissAll();
    }

    // Before any dictation: the instruction with the configured hotkey, following the settings.
    void instructionNamesTheHotkey() {
        QVERIFY(showBar({450, 120}));
        QCOMPARE(text(QStringLiteral("recordingInstruction")), defaultInstruction);
        QVERIFY(shown(item(QStringLiteral("recordingInstruction"))));
        // The instruction and the recording details take turns: exactly one of them is shown.
        QVERIFY(!shown(item(QStringLiteral("recordingDetails"))));

        auto changed = settings->currentAppSettings();
        // A modifier and a letter: the left control key becomes "Ctrl (Links)", the letter k
        // becomes a capital, and a plus sign joins them.
        changed.hotkeys = {LogicalKey{LogicalKeyIds::controlLeft}, LogicalKey{'k'}};
        runTask(settings->updateAppSettings(changed));
        // Checked without waiting, so the text must have followed the settings by the time the
        // update has finished.
        QCOMPARE(text(QStringLiteral("recordingInstruction")),
                 QStringLiteral("Klicke den Aufnahme-Button oder halte Ctrl (Links) + K "
                                "gedrückt, um die Transkription starten"));
    }

    // The record button by mouse and by keyboard: colour, icon, tooltip, level meter.
    void recordButtonTogglesTheDictation() {
        QVERIFY(showBar({450, 120}));
        QQuickItem* button = item(QStringLiteral("recordButton"));
        QCOMPARE(accessibleName(button), QStringLiteral("Aufnahme starten"));
        QCOMPARE(accessibleRole(button), QAccessible::Button);
        QCOMPARE(button->property("tooltip").toString(), QStringLiteral("Aufnahme starten"));
        // item() also finds hidden items, so the meter must not even exist before the recording
        // starts.
        QVERIFY(!item(QStringLiteral("vuMeter")));

        startRecording();
        // The same button object is used throughout: starting and stopping change its properties
        // and do not replace it.
        QCOMPARE(button->property("tooltip").toString(), QStringLiteral("Aufnahme stoppen"));
        QCOMPARE(accessibleName(button), QStringLiteral("Aufnahme stoppen"));
        QTRY_VERIFY(item(QStringLiteral("vuMeter")));
        QVERIFY(shown(item(QStringLiteral("recordingDetails"))));
        QCOMPARE(text(QStringLiteral("recordingStatusText")), QStringLiteral("Aufnahme läuft..."));
        QCOMPARE(item(QStringLiteral("recordingDot"))->property("color").value<QColor>(),
                 QColor(QStringLiteral("#F44336")));

        // Tab reaches the button (the only control of the expanded bar); Space stops.
        transcripts->answers.push_back(transcript);
        // The answers are laid ready before the stop, because the stop sets off the transcription
        // and the pasting, which ask for them.
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        // Two seconds on the manual clock make the recording long enough; 100 ms count as too
        // short, as the error test shows.
        clock->advance(2s);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), button);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_COMPARE(dictation->status(), Status::finished);
        QVERIFY(!item(QStringLiteral("vuMeter")));
        QCOMPARE(button->property("tooltip").toString(), QStringLiteral("Aufnahme starten"));
        // The dot turns from the red of a running recording to grey, while the details stay in
        // view.
        QCOMPARE(item(QStringLiteral("recordingDot"))->property("color").value<QColor>(),
                 QColor(QStringLiteral("#9E9E9E")));

        // Enter starts the next one.
        QTest::keyClick(view.get(), Qt::Key_Return);
        // A finished dictation does not block the next one. The test ends while this one is still
        // recording, and cleanup() takes it down in that state.
        QTRY_VERIFY(dictation->isRecording());
    }

    // 30 readings at full scale: 70 flat grey slots on the left, 30 bars of height 20 on the
    // right; the meter's grey block rises to the full height.
    void levelsFillTheHistoryFromTheRight() {
        QVERIFY(showBar({450, 120}));
        startRecording();
        levels(30, 0);
        // Every reading becomes exactly one amplitude, with none merged or dropped.
        QCOMPARE(dictation->amplitudes().size(), 30);
        QQuickItem* bars = item(QStringLiteral("amplitudeBars"));
        QVERIFY(bars);
        // There are always 100 slots, however few readings have come in; the unused ones are the
        // first on the left.
        QCOMPARE(bars->property("count").toInt(), 100);
        for (int i = 0; i < 100; ++i) {
            QQuickItem* bar = repeated(bars, i);
            const auto colour = bar->property("color").value<QColor>();
            // Slots 0 to 69 have no reading and 70 to 99 hold the 30 readings. The height alone
            // would not tell an empty slot from a quiet one, so the colour is checked too: grey
            // for empty, black for a reading.
            if (i < 70) {
                QCOMPARE(bar->height(), 2.0);
                QCOMPARE(colour, QColor(QStringLiteral("#9E9E9E")));
            } else {
                QCOMPARE(bar->height(), 20.0);
                QCOMPARE(colour, QColor(Qt::black));
            }
        }
        QTRY_VERIFY(item(QStringLiteral("vuMeterBlock")));
        // A reading of 0 dBFS is full scale and gives the block the whole 48 of the meter.
        QCOMPARE(item(QStringLiteral("vuMeterBlock"))->height(), 48.0);
    }

    // The windowing and the height rule of the history, and the meter's block, on given levels.
    void barsOfGivenLevels_data() {
        QTest::addColumn<QList<double>>("amplitudes");
        QTest::addColumn<double>("lastHeight");
        QTest::addColumn<double>("blockHeight");
        // 0.05 * 20 is 1, below the smallest bar, so the bar is raised to 2. The block has no such
        // minimum: 0.05 * 48 = 2.4.
        QTest::newRow("0.05 is raised to 2") << QList<double>{0.05} << 2.0 << 2.4;
        // Two values, of which the later one must be on the right and also set the block; 0.3
        // there would give a bar of 6.
        QTest::newRow("1.0 gives 20") << QList<double>{0.3, 1.0} << 20.0 << 48.0;
        QTest::newRow("0.5 gives 10") << QList<double>{0.5} << 10.0 << 24.0;
        // Same height as for the empty list, but this is a real reading, so its bar is black.
        QTest::newRow("silence is a bar of 2") << QList<double>{0.0} << 2.0 << 0.0;
        // 1.5 * 20 would be 30; the bar ends at 24, which is 1.2 * 20, and the block at its full
        // 48.
        QTest::newRow("over 1.2 is cut at 24") << QList<double>{1.5} << 24.0 << 48.0;
        QTest::newRow("empty list") << QList<double>{} << 2.0 << 0.0;
    }
    void barsOfGivenLevels() {
        QFETCH(QList<double>, amplitudes);
        QFETCH(double, lastHeight);
        QFETCH(double, blockHeight);
        // Hosts the history and the meter alone, with amplitudes given directly, so values a
        // recorder might not produce can be tested. The engine is declared before the host object
        // and so outlives it.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(SENVO_QML_IMPORT_DIR));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/amplitude_history_host.qml")));
        std::unique_ptr<QObject> host(component.createWithInitialProperties(
            {{QStringLiteral("amplitudes"), QVariant::fromValue(amplitudes)}}));
        QVERIFY2(host, qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(host.get());
        QQuickItem* bars = findItem(root, QStringLiteral("amplitudeBars"));
        // Index 99 is the rightmost slot, where the newest value belongs.
        QQuickItem* last = repeated(bars, 99);
        QCOMPARE(last->height(), lastHeight);
        QCOMPARE(last->property("color").value<QColor>(),
                 amplitudes.isEmpty() ? QColor(QStringLiteral("#9E9E9E")) : QColor(Qt::black));
        // Equal shares with a margin of a fifth of a share on each side, centred in 24.
        QCOMPARE(last->x(), 99 * 5.0 + 1.0);
        // A share is 5 wide, so a fifth of it on each side leaves 3, and the last bar starts at 99
        // * 5 + 1 = 496.
        QCOMPARE(last->width(), 3.0);
        // A bar of 10 starts at (24 - 10) / 2 = 7 and so has the same space above and below.
        QCOMPARE(last->y(), (24 - lastHeight) / 2);
        QQuickItem* block = findItem(root, QStringLiteral("vuMeterBlock"));
        QCOMPARE(block->height(), blockHeight);
        // The lower edge stays at 48 for every level: a block of 24 starts at 24 and grows
        // upwards.
        QCOMPARE(block->y() + block->height(), 48.0);
    }

    // A long history shows its newest 100 values, the newest on the right.
    void longHistoryShowsTheNewest() {
        QList<double> values;
        // The first 50 values are the ones that must fall out of the window: at 1.0 they would
        // give bars of 20 and so show up at once.
        for (int i = 0; i < 150; ++i)
            values << (i < 50 ? 1.0 : 0.5);
        // Marks the newest value, so a list that is reversed or shifted by one is noticed at the
        // right end.
        values.back() = 0.25;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(SENVO_QML_IMPORT_DIR));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/amplitude_history_host.qml")));
        std::unique_ptr<QObject> host(component.createWithInitialProperties(
            {{QStringLiteral("amplitudes"), QVariant::fromValue(values)}}));
        QVERIFY2(host, qPrintable(component.errorString()));
        QQuickItem* bars =
            findItem(qobject_cast<QQuickItem*>(host.get()), QStringLiteral("amplitudeBars"));
        // Slot 0 shows value 50, as 150 - 100 = 50, with a height of 0.5 * 20 = 10. Slot 99 shows
        // value 149, with 0.25 * 20 = 5.
        QCOMPARE(repeated(bars, 0)->height(), 10.0);
        QCOMPARE(repeated(bars, 98)->height(), 10.0);
        QCOMPARE(repeated(bars, 99)->height(), 5.0);
    }

    // The timer follows the stopwatch, keeps the final time after the stop and shows 00:00
    // once the stopwatch has been reset.
    void timerReadsTheStopwatch() {
        QVERIFY(showBar({450, 120}));
        QCOMPARE(text(QStringLiteral("recordingTimeText")), QStringLiteral("00:00"));
        startRecording();
        // Still zero, because the manual clock moves only when a test advances it.
        QCOMPARE(text(QStringLiteral("recordingTimeText")), QStringLiteral("00:00"));
        // One millisecond short of a minute: the display cuts off and does not round, so it must
        // read 00:59.
        clock->advance(59s + 999ms);
        QTRY_COMPARE(text(QStringLiteral("recordingTimeText")), QStringLiteral("00:59"));
        // 59.999 s and 15.001 s make exactly 75 s, shown as 01:15, which also checks the step into
        // minutes.
        clock->advance(15s + 1ms);
        QTRY_COMPARE(text(QStringLiteral("recordingTimeText")), QStringLiteral("01:15"));

        // The platform takes its time to stop: the stopwatch has stopped but is not reset yet.
        script.stopLatency = 400ms;
        // Holds back the transcription until released() is emitted, so the converting status lasts
        // long enough to be checked.
        transcripts->hold = true;
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        click(item(QStringLiteral("recordButton")));
        QTRY_VERIFY(!dictation->isRecording());
        // Ten more seconds pass after the stop; a stopwatch still running would show 01:25.
        clock->advance(10s);
        // The status still says recording although isRecording() is already false: the two part
        // while the platform is stopping.
        QCOMPARE(dictation->status(), Status::recording);
        // Real time, half of the 400 ms delay: enough for a wrong update of the display to show,
        // and short enough to stay within the stop.
        QTest::qWait(200);
        QCOMPARE(text(QStringLiteral("recordingTimeText")), QStringLiteral("01:15"));
        QCOMPARE(item(QStringLiteral("recordingDot"))->property("color").value<QColor>(),
                 QColor(QStringLiteral("#9E9E9E")));
        // The file has been read: the stopwatch is reset.
        QTRY_COMPARE(dictation->status(), Status::converting);
        QTRY_COMPARE(text(QStringLiteral("recordingTimeText")), QStringLiteral("00:00"));
        // The test emits the signal itself, in place of the service, and so lets the held answer
        // through.
        emit transcripts->released();
        QTRY_COMPARE(dictation->status(), Status::finished);
    }

    // Every status of a dictation as the status line shows it, the converting icon turning only
    // while converting.
    void statusLineFollowsTheDictation() {
        QVERIFY(showBar({450, 120}));
        QQuickItem* statusText = item(QStringLiteral("recordingStatusText"));
        // Attached before the start, so the list begins with the first text of the recording.
        TextRecorder statusTexts(statusText);

        startRecording();
        QCOMPARE(statusText->property("text").toString(), QStringLiteral("Aufnahme läuft..."));
        transcripts->hold = true;
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        clock->advance(1s);
        click(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(dictation->status(), Status::converting);
        QQuickItem* icon = item(QStringLiteral("convertingIcon"));
        // The animation is no visual item, so findItem() cannot reach it; it is found among the
        // icon's QObject children.
        auto* rotation = icon->findChild<QObject*>(QStringLiteral("rotation"));
        QVERIFY(rotation);
        QVERIFY(shown(icon));
        QVERIFY(rotation->property("running").toBool());
        QCOMPARE(statusText->property("text").toString(), QStringLiteral("Konvertieren..."));

        emit transcripts->released();
        QTRY_COMPARE(dictation->status(), Status::finished);
        QVERIFY(!shown(icon));
        // Hiding the icon does not by itself stop its animation, and a running one would keep the
        // window drawing, so both are checked.
        QVERIFY(!rotation->property("running").toBool());
        // The exact sequence, so a repeated or additional text fails too. "loadingData" and the
        // empty text pass between the stop and the converting status. The extra parentheses keep
        // the macro from splitting the list at its commas.
        QCOMPARE(statusTexts.texts,
                 (QStringList{QStringLiteral("Aufnahme läuft..."), QStringLiteral("loadingData"),
                              QString(), QStringLiteral("Konvertieren..."),
                              QStringLiteral("Aufnahme beendet")}));
        // Once finished the status is mere text for a screen reader; it becomes a button only
        // after a failure.
        QCOMPARE(accessibleRole(item(QStringLiteral("recordingStatus"))), QAccessible::StaticText);
    }

    // A failed dictation: a red, clickable status that explains the failure known at the click.
    void errorOpensItsExplanation_data() {
        QTest::addColumn<bool>("tooShort");
        QTest::addColumn<QString>("message");
        QTest::newRow("too short") << true << tooShortMessage;
        QTest::newRow("upload failed") << false << unknownErrorMessage;
    }
    void errorOpensItsExplanation() {
        QFETCH(bool, tooShort);
        QFETCH(QString, message);
        QVERIFY(showBar({450, 600}));
        // A too-short one first: the later failure must not be explained by it.
        startRecording();
        // Far below the minimum length, so the dictation fails without asking for a transcript,
        // and none is prepared.
        clock->advance(100ms);
        click(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(dictation->status(), Status::error);
        if (!tooShort) {
            // A plain string in place of a transcript makes the transcription fail with that text,
            // which must not reach the user: the expected message is the general one.
            transcripts->answers.push_back(QStringLiteral("Bad gateway"));
            startRecording();
            clock->advance(2s);
            click(item(QStringLiteral("recordButton")));
            QTRY_COMPARE(dictation->status(), Status::error);
            // The mark left by the first failure has to be cleared, or the click would explain the
            // wrong one.
            QVERIFY(!dictation->recordingWasTooShort());
        }
        QQuickItem* status = item(QStringLiteral("recordingStatus"));
        QCOMPARE(text(QStringLiteral("recordingStatusText")),
                 QStringLiteral("Fehler bei der Aufnahme"));
        QCOMPARE(item(QStringLiteral("recordingStatusText"))->property("color").value<QColor>(),
                 QColor(QStringLiteral("#F44336")));
        // The role changes together with the status, so assistive technology learns that the text
        // can now be pressed.
        QCOMPARE(accessibleRole(status), QAccessible::Button);
        QCOMPARE(accessibleName(status), QStringLiteral("Fehler bei der Aufnahme"));
        // Only the failed status is a control: the first stop of the Tab chain.
        QTest::keyClick(view.get(), Qt::Key_Tab);
        // The status comes before the record button in the Tab order, while after a success Tab
        // goes to the button at once.
        QCOMPARE(view->activeFocusItem(), status);

        click(status);
        QQuickItem* shownMessage = nullptr;
        // The assignment inside the check keeps the item found by the last attempt, and the lines
        // below go on with it.
        QTRY_VERIFY((shownMessage = item(QStringLiteral("infoModalMessage"))) != nullptr);
        QCOMPARE(shownMessage->property("text").toString(), message);
        QCOMPARE(text(QStringLiteral("modalTitle")), QStringLiteral("Fehler bei der Aufnahme"));
        QObject* modal = nullptr;
        // Looks for the modal along the QObject parents first. A popup is no visual item and its
        // content hangs under the overlay, so the second loop climbs the visual parents and
        // follows the QObject parents of each.
        for (QObject* p = shownMessage; p && !modal; p = p->parent())
            if (p->objectName() == QLatin1String("recordingErrorModal"))
                modal = p;
        for (QQuickItem* p = shownMessage; p && !modal; p = p->parentItem())
            for (QObject* o = p; o && !modal; o = o->parent())
                if (o->objectName() == QLatin1String("recordingErrorModal"))
                    modal = o;
        QVERIFY(modal);
        // The type in effect must be the one that was asked for, without a switch to another form.
        QCOMPARE(modal->property("effectiveType").toInt(), modal->property("modalType").toInt());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        // The message must be gone from the tree and not just hidden, as item() would still find a
        // hidden one.
        QTRY_VERIFY(!item(QStringLiteral("infoModalMessage")));
    }

    // The compact form starts with the history button; it takes Tab focus and asks for the
    // history by click and by keyboard.
    void compactFormHasTheHistoryButton() {
        QVERIFY(showBar({450, 120}, false));
        // The expanded bar comes first as the counterpart: there the button is hidden or does not
        // exist.
        QVERIFY(!shown(item(QStringLiteral("historyButton"))));
        QVERIFY(showBar({320, 120}, true));
        QQuickItem* history = item(QStringLiteral("historyButton"));
        QVERIFY(shown(history));
        QCOMPARE(history->property("tooltip").toString(), QStringLiteral("Historie"));
        QCOMPARE(accessibleName(history), QStringLiteral("Historie"));
        QCOMPARE(accessibleRole(history), QAccessible::Button);
        // Both positions are taken in the coordinates of the history button's parent, since the
        // record button may sit in another container.
        QVERIFY(history->x() <
                item(QStringLiteral("recordButton"))->mapToItem(history->parentItem(), {0, 0}).x());

        click(history);
        // The host scene counts the requests, so the check also notices a click that asks twice.
        QCOMPARE(view->rootObject()->property("historyRequests").toInt(), 1);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), history);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(view->rootObject()->property("historyRequests").toInt(), 2);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), item(QStringLiteral("recordButton")));
        // Neither the activation of the history nor the Tab onto the record button may start a
        // dictation.
        QVERIFY(!dictation->isRecording());
    }

    // While nothing records the bar draws no frame and nothing in the process wakes up for a
    // timer: before the first dictation and after one has finished.
    void idleBarRendersNothing() {
        QVERIFY(showBar({450, 120}));
        QTest::qWait(300); // the first frames
        {
            // The block limits the counting to the idle span; the counter is gone before the
            // recording starts.
            WakeCounter counter(*view);
            QTest::qWait(700);
            QCOMPARE(counter.frames.load(), 0);
            // The message lists the receivers, so a failure shows which object woke up.
            QVERIFY2(counter.timerReceivers.isEmpty(),
                     qPrintable(counter.timerReceivers.join(QStringLiteral(", "))));
        }

        // A recording draws while levels arrive and the seconds go by.
        startRecording();
        {
            WakeCounter counter(*view);
            levels(5, -20);
            clock->advance(3s);
            // The three seconds come from the manual clock, and the display needs real time to
            // notice them, hence the wait.
            QTRY_COMPARE(text(QStringLiteral("recordingTimeText")), QStringLiteral("00:03"));
            // Also shows that the counter works at all: without it, the zeros before and after
            // would prove little.
            QVERIFY(counter.frames.load() > 0);
        }
        transcripts->answers.push_back(transcript);
        nativeSide->answer(QStringLiteral("autoPasteText"), QVariant(true));
        click(item(QStringLiteral("recordButton")));
        QTRY_COMPARE(dictation->status(), Status::finished);
        // The last frames, the pressed button springing back, and the mouse area's
        // press-and-hold timer, which Qt leaves to fire once 800 ms after the click.
        QTest::qWait(1000);
        {
            // A new counter starts at zero, so the frames of the recording and of the button's
            // release do not count.
            WakeCounter counter(*view);
            QTest::qWait(700);
            QCOMPARE(counter.frames.load(), 0);
            QVERIFY2(counter.timerReceivers.isEmpty(),
                     qPrintable(counter.timerReceivers.join(QStringLiteral(", "))));
        }
    }

    // Pictures of the bar for a person to look at: idle, recording and failed; expanded (450)
    // and compact (320); light and dark.
    void screenshots() {
        struct Shot {
            QString state;
            bool compact;
            bool dark;
        };
        // QImage::save() creates no directories.
        QVERIFY(QDir().mkpath(QStringLiteral(SENVO_ARTIFACTS_DIR)));
        QList<QImage> sheet;
        for (const QString& state :
             {QStringLiteral("idle"), QStringLiteral("recording"), QStringLiteral("error")}) {
            for (const bool compact : {false, true}) {
                for (const bool dark : {false, true}) {
                    // Qt calls the two only once around the whole function, so each of the 3 * 2 *
                    // 2 = 12 pictures renews the dictation by hand, with the old state taken down
                    // first.
                    cleanup();
                    init();
                    QQuickItem* bar = showBar({compact ? 320 : 450, 100}, compact, dark);
                    QVERIFY(bar);
                    if (state == QLatin1String("recording")) {
                        startRecording();
                        // The levels swing between -40 and -10 dBFS in a rectified sine, so the
                        // history shows bars of different heights.
                        for (int i = 0; i < 60; ++i)
                            script.levels.add({-40.0 + 30.0 * std::abs(std::sin(i / 4.0)), 0});
                        // 83 seconds is 1:23, the time visible in the picture.
                        clock->advance(83s);
                        QTRY_COMPARE(text(QStringLiteral("recordingTimeText")),
                                     QStringLiteral("01:23"));
                    } else if (state == QLatin1String("error")) {
                        startRecording();
                        levels(3, -20);
                        // Makes the recording too short, the quickest way to the failed state, as
                        // no transcription is involved.
                        clock->advance(100ms);
                        click(item(QStringLiteral("recordButton")));
                        QTRY_COMPARE(dictation->status(), Status::error);
                    }
                    // No tooltip over the picture.
                    QTest::mouseMove(view.get(), QPoint(1, 1));
                    QTest::qWait(100);
                    const QImage window = view->grabWindow();
                    QVERIFY(!window.isNull());
                    // The record button's corner, away from its icon: red at 0.3 while idle,
                    // green at 0.7 while recording.
                    QQuickItem* button = item(QStringLiteral("recordButton"));
                    // Item positions are in logical units and the grabbed image in physical
                    // pixels, so the point is multiplied by the ratio: at a ratio of 2 the point
                    // (100, 24) is read at (200, 48).
                    const QColor corner = window.pixelColor(
                        (button->mapToScene(QPointF(8, 24)) * window.devicePixelRatio()).toPoint());
                    // The margin of 30 between the two channels demands a clear tint, so a grey or
                    // slightly shifted colour does not pass.
                    if (state == QLatin1String("recording"))
                        QVERIFY2(corner.green() > corner.red() + 30, qPrintable(corner.name()));
                    else
                        QVERIFY2(corner.red() > corner.green() + 30, qPrintable(corner.name()));
                    const QRectF area = bar->mapRectToScene(bar->boundingRect());
                    // Cuts the bar out of the window picture, scaled in the same way.
                    // toAlignedRect() grows the area to whole pixels, so no edge is lost to
                    // rounding.
                    const QImage image =
                        window.copy((QRectF(area.topLeft() * window.devicePixelRatio(),
                                            area.size() * window.devicePixelRatio()))
                                        .toAlignedRect());
                    const QString name =
                        QStringLiteral("recording-bar-%1-%2-%3.png")
                            .arg(state,
                                 compact ? QStringLiteral("compact") : QStringLiteral("expanded"),
                                 dark ? QStringLiteral("dark") : QStringLiteral("light"));
                    QVERIFY(image.save(QStringLiteral(SENVO_ARTIFACTS_DIR "/") + name));
                    // The sheet relies on the order of the loops: state outermost, then expanded
                    // before compact, then light before dark.
                    sheet << image;
                }
            }
        }
        // All of them on one sheet, one state per row.
        const int cell = 460;
        // Four cells of 460 leave a gap of 10 beside the widest bar of 450 at a pixel ratio of 1,
        // and each of the three rows is the height of the first picture plus 10.
        QImage all(4 * cell, 3 * (sheet.front().height() + 10), QImage::Format_ARGB32);
        all.fill(Qt::gray);
        QPainter painter(&all);
        // Column i % 4 and row i / 4: picture 6 lands in column 2 of row 1, which is recording,
        // compact and light.
        for (int i = 0; i < sheet.size(); ++i)
            painter.drawImage(QPoint((i % 4) * cell, (i / 4) * (sheet.front().height() + 10)),
                              sheet[i]);
        // The painter has to finish with the image before it is saved.
        painter.end();
        const QString path = QStringLiteral(SENVO_ARTIFACTS_DIR "/recording-bar-all.png");
        QVERIFY(all.save(path));
        qInfo("Screenshots: %s", qPrintable(path));
    }
};

// As the classes with Q_OBJECT are declared in this .cpp file, the .moc file is included after
// them.
QTEST_MAIN(RecordingBarTest)
#include "tst_recording_bar.moc"
