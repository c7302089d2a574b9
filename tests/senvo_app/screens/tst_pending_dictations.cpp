// Dictations not stored yet, as a person sees them: the real client window signed in against the
// devserver, speech played into the PulseAudio virtual microphone, the record button and the
// tiles' actions clicked through the X server. The backend down: the dictations stand in the home
// list and the history with their state, through a restart of the client; one is deleted after
// a confirmation, the other is stored once the backend is back. A refusal says why. Screenshots
// of both themes go to artifacts/.
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "dictation_rig.h"
#include "signed_in_client.h"
#include "startup.h"

#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "senvo_db/src/db/app/recordings_dao.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Xlib last: its macros break Qt headers included after it.
#include "x11_pointer.h"
#include "x11_test_display.h"

using namespace senvo;
using senvo::testing::Fault;
using senvo::testing::runTask;

namespace {

const QString transcribePath = QStringLiteral("/main/v1/transcribe");
const QString userPath = QStringLiteral("/auth/v1/user");

} // namespace

class PendingDictationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir speechDir;
    QString speech;
    std::unique_ptr<testing::SignedInClient> client;
    X11TestDisplay input;
    X11Pointer pointer{input};

    AuthenticatedCore& core() { return client->core(); }
    testing::DevServerFixture& server() { return client->server(); }
    QList<QQuickItem*> allShown(const QString& name) { return client->allShown(name); }
    QQuickItem* shown(const QString& name) { return client->shown(name); }

    void click(QQuickItem* item) {
        QVERIFY(item);
        client->layOut();
        pointer.clickCentre(item);
    }

    void goTo(NavigationPage page, const QString& shownItem) {
        core().navigationBloc->changePage(page);
        QTRY_VERIFY(shown(shownItem));
        client->layOut();
    }

    // The backend answers nothing the client asks: every connection is dropped.
    void takeTheBackendDown() {
        for (const QString& path : {transcribePath, userPath})
            server().script(Fault{.path = path, .drop = true, .times = -1});
    }

    // A dictation by the record button, with speech played into the microphone; waits until
    // its upload has ended (stored or failed).
    void dictateWithTheRecordButton() {
        goTo(NavigationPage::Home, QStringLiteral("homePage"));
        const auto uploads = server().requestsTo(transcribePath).size();
        click(shown(QStringLiteral("recordButton")));
        QTRY_VERIFY(core().dictationBloc->isRecording());
        testing::playIntoVirtualMicrophone(speech);
        click(shown(QStringLiteral("recordButton")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requestsTo(transcribePath).size() > uploads, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            core().dictationBloc->status() == DictationRecordingStatus::finished ||
                core().dictationBloc->status() == DictationRecordingStatus::error,
            15000);
    }

    // The cards of the dictations not stored yet, as shown now.
    QList<QQuickItem*> pendingCards() {
        client->layOut();
        QList<QQuickItem*> cards;
        for (QQuickItem* card : allShown(QStringLiteral("recordingCard")))
            if (!testing::shownItems(card, QStringLiteral("pendingDictation")).isEmpty())
                cards << card;
        return cards;
    }
    // The card of the tile of that recording.
    QQuickItem* cardOf(const RecordingId& id) {
        for (QQuickItem* tile : allShown(QStringLiteral("recordingTile")))
            if (tile->property("recordingId").toString() == id.value)
                return testing::shownItems(tile, QStringLiteral("recordingCard")).value(0);
        return nullptr;
    }
    QString textOf(QQuickItem* card, const QString& name) {
        const auto items = testing::shownItems(card, name);
        return items.isEmpty() ? QString() : items.first()->property("text").toString();
    }
    QStringList pendingStates() {
        QStringList states;
        for (QQuickItem* card : pendingCards())
            states << textOf(card, QStringLiteral("pendingState"));
        return states;
    }

    // Every file of every account's outbox on this device.
    QStringList outboxFiles() {
        QStringList files;
        QDirIterator it(outboxBaseFolder(client->client().appCore->applicationSupportPath),
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QFileInfo(it.next()).fileName();
        files.sort();
        return files;
    }

    int storedRows(const RecordingId& id) {
        return runTask(core().storage.database->recordingsDao().getRecording(id)).has_value() ? 1
                                                                                              : 0;
    }

    // The card's actions, shown as the keyboard shows them: the card takes the focus.
    void showActionsOf(QQuickItem* card) {
        QVERIFY(card);
        // The pointer away first: it would show the actions of the tile it is on.
        pointer.park();
        card->forceActiveFocus(Qt::TabFocusReason);
        QTRY_COMPARE(allShown(QStringLiteral("recordingActionRow")).size(), 1);
        client->layOut();
    }

    void screenshotsInBothThemes(const QString& name) {
        for (const auto& [mode, theme] :
             {std::pair{AppThemeMode::light, "light"}, std::pair{AppThemeMode::dark, "dark"}}) {
            client->setTheme(mode);
            client->layOut();
            QTest::qWait(150);
            client->saveScreenshot(QStringLiteral("pending-%1-%2.png").arg(name, theme));
        }
        client->setTheme(AppThemeMode::light);
    }

private slots:
    void initTestCase() {
        QVERIFY(input.get());
        speech = testing::writeSpeech(speechDir.path(),
                                      QStringLiteral("Kontrolle in zwei Wochen, Fäden ziehen"));
        client = std::make_unique<testing::SignedInClient>();
        client->start({.themeMode = AppThemeMode::light,
                       .inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                           qEnvironmentVariable("SENVO_VMIC_SOURCE")}});
        QTRY_VERIFY_WITH_TIMEOUT(core().dictationBloc->selectedInputDevice().has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(core().outbox()->isOpen(), 10000);
    }

    void cleanupTestCase() { client.reset(); }

    void init() {
        // A script error in a view is a fault even when the screen looks right.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        larko::ToastCenter::shared().dismissAll();
        pointer.park();
    }

    // The backend down for two dictations (the record button works while the first waits):
    // both stand in the home list and the history, waiting with the time of the next try, and
    // again after a restart. One deleted after the confirmation leaves the list and the disk;
    // the other turns into its stored row exactly once when the backend is back.
    void pendingDictationsSurviveARestartAndAreStoredOnce() {
        takeTheBackendDown();
        dictateWithTheRecordButton();
        QTRY_COMPARE(pendingStates(), QStringList{QStringLiteral("Wartet auf Verbindung")});
        dictateWithTheRecordButton();
        QTRY_COMPARE(pendingCards().size(), 2);
        QTRY_COMPARE(pendingStates(), QStringList(2, QStringLiteral("Wartet auf Verbindung")));
        QTRY_VERIFY(textOf(pendingCards().first(), QStringLiteral("pendingNextTry"))
                        .startsWith(QStringLiteral("Nächster Versuch um ")));
        QCOMPARE(core().recordingsModel()->count(), 2);
        QCOMPARE(outboxFiles().size(), 4);
        larko::ToastCenter::shared().dismissAll();
        screenshotsInBothThemes(QStringLiteral("home"));

        goTo(NavigationPage::History, QStringLiteral("historyPage"));
        QTRY_COMPARE(pendingCards().size(), 2);
        const RecordingId newest = core().recordingsModel()->idAt(0);
        showActionsOf(cardOf(newest));
        QVERIFY(shown(QStringLiteral("playPendingButton")));
        QVERIFY(shown(QStringLiteral("sendPendingButton")));
        QVERIFY(shown(QStringLiteral("deleteButton")));
        QVERIFY(!shown(QStringLiteral("copyButton")));
        QVERIFY(!shown(QStringLiteral("sendButton")));
        screenshotsInBothThemes(QStringLiteral("history"));

        // Played from the outbox to its end.
        showActionsOf(cardOf(newest));
        click(shown(QStringLiteral("playPendingButton")));
        QTRY_COMPARE(core().pendingActions->playingId(), newest.value);
        QTRY_COMPARE_WITH_TIMEOUT(core().pendingActions->playingId(), QString(), 15000);

        // The same account starts again while the backend is still down.
        const QList<PendingDictation> before = core().outbox()->pending.value();
        client->restart();
        QTRY_VERIFY_WITH_TIMEOUT(core().outbox()->isOpen(), 10000);
        QTRY_COMPARE(pendingCards().size(), 2);
        QVERIFY(!core().userBloc->hasUser()); // the backend did not answer the start
        QTRY_COMPARE_WITH_TIMEOUT(pendingStates(),
                                  QStringList(2, QStringLiteral("Wartet auf Verbindung")), 10000);
        QCOMPARE(core().recordingsModel()->idAt(1), before.at(0).id);
        QCOMPARE(core().recordingsModel()->idAt(0), before.at(1).id);

        // The older one deleted: asked first, then gone from the list and the disk.
        showActionsOf(cardOf(before.at(0).id));
        click(shown(QStringLiteral("deleteButton")));
        QTRY_VERIFY(shown(QStringLiteral("confirmModalButton")));
        QCOMPARE(outboxFiles().size(), 4);
        larko::ToastCenter::shared().dismissAll();
        screenshotsInBothThemes(QStringLiteral("delete-question"));
        click(shown(QStringLiteral("confirmModalButton")));
        QTRY_COMPARE(pendingCards().size(), 1);
        QTRY_COMPARE(outboxFiles(), (QStringList{before.at(1).id.value + QStringLiteral(".flac"),
                                                 before.at(1).id.value + QStringLiteral(".json")}));

        // The backend is back: the other one is stored, once, where it stood.
        server().clearFaults();
        core().outbox()->wake();
        QTRY_COMPARE_WITH_TIMEOUT(pendingCards().size(), 0, 20000);
        QTRY_COMPARE(core().outbox()->pendingCount(), 0);
        QCOMPARE(core().recordingsModel()->count(), 1);
        QCOMPARE(core().recordingsModel()->idAt(0), before.at(1).id);
        QCOMPARE(storedRows(before.at(1).id), 1);
        QCOMPARE(storedRows(before.at(0).id), 0);
        QTRY_COMPARE(allShown(QStringLiteral("recordingCard")).size(), 1);
        QVERIFY(
            !textOf(allShown(QStringLiteral("recordingCard")).first(), QStringLiteral("transcript"))
                 .isEmpty());
        QVERIFY(outboxFiles().isEmpty());
        // The stored dictation shows the backend is back: the user missing since the start
        // is loaded, for the header and the account page.
        QTRY_VERIFY(core().userBloc->hasUser());
    }

    // A dictation the backend refuses says why and waits for the user; "Erneut senden" on its
    // tile sends it at once and stores it.
    void aRefusalSaysWhy() {
        server().script(Fault{.path = transcribePath,
                              .status = 400,
                              .reason = "Bad Request",
                              .body = QByteArray(R"({"error":"unsupported audio"})")});
        const int rowsBefore = core().recordingsModel()->count();
        dictateWithTheRecordButton();
        QTRY_COMPARE_WITH_TIMEOUT(pendingCards().size(), 1, 10000);
        const QString state = textOf(pendingCards().first(), QStringLiteral("pendingState"));
        QVERIFY2(state.startsWith(QStringLiteral("Abgelehnt: ")), qPrintable(state));
        QCOMPARE(textOf(pendingCards().first(), QStringLiteral("pendingNextTry")), QString());
        larko::ToastCenter::shared().dismissAll();
        showActionsOf(pendingCards().first());
        screenshotsInBothThemes(QStringLiteral("refused"));

        showActionsOf(pendingCards().first());
        click(shown(QStringLiteral("sendPendingButton")));
        QTRY_COMPARE_WITH_TIMEOUT(pendingCards().size(), 0, 15000);
        QTRY_COMPARE(core().recordingsModel()->count(), rowsBefore + 1);
        QCOMPARE(core().outbox()->pendingCount(), 0);
    }
};

int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    PendingDictationsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pending_dictations.moc"
