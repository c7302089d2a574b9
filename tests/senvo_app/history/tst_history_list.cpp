// The history as the user meets it: a real window over a real database and file store. The
// list follows the database, shows transcripts as plain text, copies them to the X11 clipboard
// (read back by another process), and deletes a recording with its audio file only after the
// confirmation.
#include "blocs/outbox_bloc.h"
#include "history/pending_dictation_actions.h"
#include "history/recording_actions.h"
#include "models/recordings_model.h"
#include "qml_plugins.h"
#include "support/screens.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_components/kit/components_context.h"
#include "larko_utils/store/io_file_store.h"
#include "senvo_db/src/db/app/app_database.h"
#include "senvo_db/src/db/app/app_sessions_dao.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/recording_file_store/recording_file_store.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// The required properties have no defaults, so creation fails unless init() hands in all three.
// The handler for sendRequested gives sent a new array through concat, because changing the old
// array in place would not count as a change of the property.
const QByteArray sceneQml = R"(
import QtQuick
import Larko.Components
import Senvo.App

Item {
    id: root
    width: 720
    height: 640
    required property RecordingsModel recordings
    required property RecordingActions actions
    required property PendingDictationActions pendingActions
    property var sent: []

    Rectangle { anchors.fill: parent; color: Theme.background }
    HistorySliverList {
        objectName: "history"
        anchors.fill: parent
        recordings: root.recordings
        actions: root.actions
        pendingActions: root.pendingActions
        onSendRequested: (recordingId) => { root.sent = root.sent.concat([recordingId]) }
    }
}
)";

// The recording's text in quotes and its date follow this start; deleteAsksFirst() appends them to
// get the whole question.
const QString deleteQuestionStart =
    QStringLiteral("Bist du sicher, dass du diese Aufzeichnung mit dem Transkript: ");

// Walks the visual tree depth first, a parent before its children, and goes on below a match, so
// nested matches are found too. Results are appended in that order to whatever the list already
// holds. The start item must not be null.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted,
             QList<QQuickItem*>& found) {
    if (wanted(item))
        found << item;
    for (auto* child : item->childItems())
        collect(child, wanted, found);
}

// A word-wrapping text of 50,000 characters.
QString longText() {
    // The loop stops at the first length of 50,000 or more, and left() then cuts the surplus, so
    // the size is exact while the last piece may break off inside a word.
    QString text;
    for (int i = 0; text.size() < 50'000; ++i)
        text += QStringLiteral("Befund%1 unauffällig, ").arg(i);
    return text.left(50'000);
}

} // namespace

// Each test works on its own directory, database, models, engine and window: init() builds them
// from the storage upwards and cleanup() takes them down the other way. The scene gets plain
// pointers to the model and the two action objects, so these must outlive it.
class HistoryListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Shared, since the outbox is handed the same database.
    std::shared_ptr<AppDatabase> db;
    AppSession session;
    std::shared_ptr<RecordingFileStore> files;
    std::unique_ptr<RecordingsModel> model;
    std::unique_ptr<RecordingActions> actions;
    // Never opened: these tests show stored rows only.
    std::unique_ptr<OutboxBloc> outbox;
    // Built on the outbox by reference, so it is made after the outbox and released before it.
    std::unique_ptr<PendingDictationActions> pendingActions;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;

    // Valid only between init() and cleanup(), as it goes through the database pointer.
    RecordingsDao& dao() { return db->recordingsDao(); }

    // Stores the row first and then the audio file, because the path comes from the stored
    // recording's file reference. The file holds just the four bytes "fLaC", enough for the checks
    // on whether it exists. A write failure ends the run with qFatal, as QVERIFY cannot be used in
    // a function that returns a value.
    Recording insert(const QString& text, RecordingStatus status = RecordingStatus::waiting,
                     qint64 createdAtSecs = 1'700'000'000,
                     std::optional<QString> editedText = std::nullopt, bool withFile = true) {
        auto entry = RecordingsTableCompanion::insert(
            CloudRecordingId{QStringLiteral("cloud")}, session.id, QStringLiteral("general"), text,
            status, RecordingFileType::flac, 4200ms, std::nullopt, editedText);
        // Sets the time by hand, so the order of the list and the dates shown depend on the test's
        // numbers and not on the moment it runs.
        entry.createdAt = QDateTime::fromSecsSinceEpoch(createdAtSecs);
        const Recording stored = testing::runTask(dao().insertRecording(entry));
        if (withFile) {
            QFile file(audioPath(stored));
            if (!file.open(QIODevice::WriteOnly) || file.write("fLaC") != 4)
                qFatal("cannot write the audio file");
        }
        return stored;
    }
    QString audioPath(const Recording& r) {
        return testing::runTask(files->getRecordingPath(r.fileReference()));
    }
    // Asks the database and not the list's model, so a row that left the list but is still stored
    // would be noticed.
    bool rowExists(const Recording& r) {
        return testing::runTask(dao().getRecording(r.id)).has_value();
    }

    // Starts at the window's content item and not at the scene's root, because popups and dialogs
    // hang their items under the window's overlay, outside the scene.
    QList<QQuickItem*> items(const std::function<bool(QQuickItem*)>& wanted) {
        QList<QQuickItem*> found;
        collect(window->contentItem(), wanted, found);
        return found;
    }
    // isVisible() takes the ancestors into account, so an item inside a closed popup counts as
    // absent unless visibleOnly is false.
    QList<QQuickItem*> named(const QString& name, bool visibleOnly = true) {
        return items([&](QQuickItem* i) {
            return i->objectName() == name && (!visibleOnly || i->isVisible());
        });
    }
    // Null stands for no visible match and also for several, so a result that is not null proves
    // that the name occurs exactly once on screen.
    QQuickItem* one(const QString& name) {
        const auto found = named(name);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // Tiles by their recording id.
    QQuickItem* tileOf(const Recording& r) {
        // The view creates tiles only for the entries in or near the visible part, so null can
        // also mean that the entry is scrolled away.
        for (auto* tile : named(QStringLiteral("recordingTile")))
            if (tile->property("recordingId").toString() == r.id.value)
                return tile;
        return nullptr;
    }
    // Hidden items count here, unlike in named(), and the first match in tree order wins. value(0)
    // yields null for an empty list, where first() would be invalid. Callers make sure that the
    // item itself is not null.
    QQuickItem* inside(QQuickItem* item, const QString& name) {
        QList<QQuickItem*> found;
        collect(
            item, [&](QQuickItem* i) { return i->objectName() == name; }, found);
        return found.value(0);
    }
    void click(QQuickItem* item) { testing::clickCentre(*item); }
    // Two moves, the first one pixel to the right of the centre: the second is then a real change
    // of position even when the pointer already rests on the centre, as in the second round of
    // screenshots().
    void hover(QQuickItem* item) {
        QTest::mouseMove(window.get(), testing::centreInWindow(*item) + QPoint(1, 0));
        QTest::mouseMove(window.get(), testing::centreInWindow(*item));
    }

    // The clipboard as another X client reads it.
    void readClipboardFromAnotherProcess(QString& text) {
        // The text goes out through a reference because QVERIFY returns without a value and so
        // needs a void function. After a failed check the caller's variable stays as it was.
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-o")});
        QVERIFY2(xclip.waitForStarted(), "xclip (scripts/install-deps.sh)");
        // The event loop runs meanwhile: this process owns the clipboard and must answer.
        QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 10'000);
        QCOMPARE(xclip.exitCode(), 0);
        text = QString::fromUtf8(xclip.readAllStandardOutput());
    }
    // QML singletons exist once per engine, so the context is fetched through this test's engine
    // and goes away with it.
    larko::ComponentsContext* componentsContext() {
        // The lookup goes by module and type name and finds nothing before the type is registered.
        const int type = qmlTypeId("Larko.Components", 1, 0, "ComponentsContext");
        return engine->singletonInstance<larko::ComponentsContext*>(type);
    }

private slots:
    // Runs before every test function and again before each data row. The scene comes after
    // everything it is given, and the window is shown and focused last, so a test starts with a
    // list that can take mouse and keys at once.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        // The database file lies in the temporary directory, which therefore has to be created
        // first and gives every test an empty history.
        db = std::make_shared<AppDatabase>(
            std::make_shared<DatabaseConnection>(dir->filePath(QStringLiteral("app.sqlite"))));
        session = testing::runTask(db->appSessionsDao().insertAppSession());
        files = std::make_shared<RecordingFileStore>(
            larko::getCommonFileStore({dir->filePath(QStringLiteral("recording_file_store"))}));
        // QFile::open() creates no parent directories, so the store's directory must exist before
        // insert() writes an audio file into it.
        testing::runTask(files->createDirectory());
        // The model's first row is the newest entry although the list shows that one at the
        // bottom, so a row number does not tell the position from the top.
        model = std::make_unique<RecordingsModel>(dao().streamRecordings(),
                                                  RecordingsModel::Order::newestFirst);
        actions = std::make_unique<RecordingActions>(dao(), files);
        outbox = std::make_unique<OutboxBloc>(
            OutboxBloc::Parts{.database = db, .appSession = session, .transcripts = nullptr});
        // The callback does nothing, as no test here runs an action on a pending dictation.
        pendingActions = std::make_unique<PendingDictationActions>(*outbox, [](RecordingId) {});
        // The toast center is shared by the whole process: a message left from the test before
        // would otherwise turn up in toastTitles().
        larko::ToastCenter::shared().dismissAll();

        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine.get());
        component.setData(sceneQml, QUrl());
        // Required properties have to be set while the object is being created, not afterwards. If
        // creation fails, or the root is no item, the pointer stays null and the next line reports
        // the component's errors.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"recordings", QVariant::fromValue(model.get())},
             {"actions", QVariant::fromValue(actions.get())},
             {"pendingActions", QVariant::fromValue(pendingActions.get())}})));
        QVERIFY2(root, qPrintable(component.errorString()));
        // Registered once the scene imported the kit.
        QVERIFY(componentsContext());
        componentsContext()->setBrightness(larko::Brightness::light);
        window = std::make_unique<QQuickWindow>();
        window->resize(720, 640);
        // Sets the visual parent only; the root still belongs to its unique_ptr and has to be
        // released by cleanup().
        root->setParentItem(window->contentItem());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Keys (Escape) reach the window only with the input focus; there is no window manager.
        window->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), window.get());
    }
    void cleanup() {
        // The scene goes before the window and the engine it lives in, and the engine before the
        // objects the scene points to. The model, fed by a database stream, goes before the
        // database, and the directory last, as its destructor deletes the files. After a failed
        // init() some pointers are still null, which reset() accepts.
        root.reset();
        window.reset();
        engine.reset();
        pendingActions.reset();
        outbox.reset();
        actions.reset();
        model.reset();
        files.reset();
        db.reset();
        dir.reset();
    }

    // Empty, then a dictation stored while the list is shown appears at once, at the bottom.
    void followsTheDatabaseNewestAtTheBottom() {
        auto* empty = one(QStringLiteral("emptyHistoryText"));
        QVERIFY(empty);
        QCOMPARE(empty->property("text").toString(), QStringLiteral("Keine Aufnahmen gefunden."));
        QVERIFY(named(QStringLiteral("recordingTile")).isEmpty());

        // The two entries are 100 seconds apart in createdAt, so their order is clear whichever
        // row the database stores first.
        const Recording older =
            insert(QStringLiteral("ältere Aufnahme"), RecordingStatus::waiting, 1'700'000'000);
        QTRY_VERIFY(tileOf(older));
        QVERIFY(!one(QStringLiteral("emptyHistoryText")));
        const Recording newer =
            insert(QStringLiteral("neue Aufnahme"), RecordingStatus::waiting, 1'700'000'100);
        // Tiles are looked up anew for each check and no pointer is kept, since a change of the
        // model may replace them.
        QTRY_VERIFY(tileOf(newer));
        QVERIFY(tileOf(older));
        // Scene coordinates make the two tiles comparable wherever the list has scrolled its
        // content to.
        const qreal olderY = tileOf(older)->mapToScene({0, 0}).y();
        const qreal newerY = tileOf(newer)->mapToScene({0, 0}).y();
        QVERIFY2(newerY > olderY, "the newest entry stands below the older one");
        // Near the bottom edge, short content and all.
        QVERIFY(newerY + tileOf(newer)->height() > window->height() - 80);
        // At most 800 wide, centred.
        QCOMPARE(tileOf(newer)->mapToScene({0, 0}).x(), 16.0);
        // At a window width of 720 the limit of 800 does not bite: the tile takes the whole width
        // less 16 on each side, 720 - 32 = 688.
        QCOMPARE(tileOf(newer)->width(), 720.0 - 32);
    }

    // Scrolling a long list drops the tiles that leave the view, each with its hover pieces;
    // that must run without a script error.
    void longListScrollsWithoutScriptErrors() {
        // QML script errors are only logged and would not fail a test by themselves. The pattern
        // has to be set before the scrolling that could cause them.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        // One second apart to fix the order, and without audio files, which the scrolling does not
        // need.
        for (int i = 0; i < 60; ++i)
            insert(QStringLiteral("Eintrag %1").arg(i), RecordingStatus::waiting, 1'700'000'000 + i,
                   std::nullopt, false);
        QTRY_COMPARE(model->rowCount(), 60);
        auto* list = one(QStringLiteral("historyList"));
        QVERIFY(list);
        // Called by name, as Qt has no public C++ class for the list view. The two jumps go from
        // one end to the other, so tiles are dropped and created, and the waits let the event loop
        // do that work and log any errors.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTest::qWait(100);
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTest::qWait(100);
        QVERIFY(!named(QStringLiteral("recordingTile")).isEmpty());
    }

    // Whatever a transcript holds is shown as itself and copied back unchanged.
    void transcriptsArePlainTextAndCopyBackUnchanged_data() {
        QTest::addColumn<QString>("generated");
        QTest::addColumn<std::optional<QString>>("edited");
        QTest::addColumn<QString>("shown");
        // No edit at all, which differs from an edit to an empty string: the last row tests the
        // latter.
        const std::optional<QString> none;
        // Rich text would swallow the tags and turn &amp; into a plain ampersand, so any
        // interpretation changes what is shown.
        QTest::newRow("markup") << "<b>fett</b> &amp; <i>kursiv</i> <br/><img src=x>" << none
                                << "<b>fett</b> &amp; <i>kursiv</i> <br/><img src=x>";
        QTest::newRow("right to left")
            << "שלום עולם — مرحبا بالعالم" << none << "שלום עולם — مرحبا بالعالم";
        // A line break, a tab, a bell and an escape sequence must pass through the database, the
        // view and the clipboard without being dropped or replaced.
        QTest::newRow("control characters") << "Zeile 1\nZeile 2\tTab\u0007\u001b[31m" << none
                                            << "Zeile 1\nZeile 2\tTab\u0007\u001b[31m";
        QTest::newRow("50,000 characters") << longText() << none << longText();
        QTest::newRow("the edit wins")
            << "erkannt" << std::optional<QString>("bearbeitet") << "bearbeitet";
        // The edit is present but empty, so the recognised "erkannt" must not come back as a
        // fallback.
        QTest::newRow("an empty edit is shown empty")
            << "erkannt" << std::optional<QString>(QString()) << "";
    }
    void transcriptsArePlainTextAndCopyBackUnchanged() {
        QFETCH(QString, generated);
        QFETCH(std::optional<QString>, edited);
        QFETCH(QString, shown);
        const Recording r = insert(generated, RecordingStatus::waiting, 1'700'000'000, edited);
        QTRY_VERIFY(tileOf(r));
        auto* transcript = inside(tileOf(r), QStringLiteral("transcript"));
        QVERIFY(transcript);
        QCOMPARE(transcript->property("text").toString(), shown);
        // A QML text guesses its format from the content unless told otherwise, so the plain
        // format has to be set explicitly for markup to stay visible.
        QCOMPARE(transcript->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!transcript->property("truncated").toBool());
        // Fifty times the font size stands for many lines: 50,000 characters come to 250 lines
        // even at 200 characters a line, while a shortened text would stay far below.
        if (shown.size() > 1000) // wrapped, in full
            QVERIFY(transcript->height() >
                    50 * transcript->property("font").value<QFont>().pixelSize());

        // Something else first, so an empty copy shows.
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        auto* card = inside(tileOf(r), QStringLiteral("recordingCard"));
        QVERIFY(card);
        // Within the window: the long text's tile is taller than it.
        const qreal top = std::max(0.0, card->mapToScene({0, 0}).y());
        // Cuts the card to its visible part. A card reaching from -3000 to 600 gives 0 and 600, so
        // the click lands at 300; its own centre, -1200, would lie outside the window.
        const qreal bottom =
            std::min(qreal(window->height()), card->mapToScene({0, card->height()}).y());
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          QPoint(window->width() / 2, int((top + bottom) / 2)));
        // Compares the whole list of titles, so one click must yield exactly one message.
        QTRY_COMPARE(testing::toastTitles(),
                     QStringList{"Aufzeichnung in die Zwischenablage kopiert"});
        // Row 0 exists, as the check above has just found the single toast; its role tells after
        // how many milliseconds it closes.
        QCOMPARE(
            larko::ToastCenter::shared()
                .data(larko::ToastCenter::shared().index(0), larko::ToastCenter::AutoCloseMsRole)
                .toInt(),
            1000);
        QString copied;
        readClipboardFromAnotherProcess(copied);
        QCOMPARE(copied, shown);
    }

    // The popup: the time badge and the actions the status allows.
    void popupOffersWhatTheStatusAllows_data() {
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("submittedMark");
        QTest::addColumn<bool>("cancelledMark");
        // Sending is offered only while a recording waits; in the other two states a mark is shown
        // and the send button is not.
        QTest::newRow("waiting") << RecordingStatus::waiting << true << false << false;
        QTest::newRow("submitted") << RecordingStatus::submitted << false << true << false;
        QTest::newRow("cancelled") << RecordingStatus::cancelled << false << false << true;
    }
    void popupOffersWhatTheStatusAllows() {
        QFETCH(RecordingStatus, status);
        QFETCH(bool, send);
        QFETCH(bool, submittedMark);
        QFETCH(bool, cancelledMark);
        // Local time, turned into seconds and shown as local time again, so the expected badge
        // text holds in any time zone. Hour and minute have one digit each, which checks the
        // padding to 09:07.
        const QDateTime created(QDate(2026, 3, 4), QTime(9, 7));
        const Recording r = insert(QStringLiteral("Text"), status, created.toSecsSinceEpoch());
        QTRY_VERIFY(tileOf(r));
        // Closed at first, so the wait after hover() proves that the pointer opened it.
        QVERIFY(!one(QStringLiteral("recordingActionRow")));
        hover(tileOf(r));
        QTRY_VERIFY(one(QStringLiteral("recordingActionRow")));
        auto* badge = one(QStringLiteral("recordingTimeBadge"));
        QVERIFY(badge);
        QList<QQuickItem*> badgeTexts;
        collect(
            badge, [](QQuickItem* i) { return i->property("text").toString().size() > 0; },
            badgeTexts);
        // The first item with a text inside the badge is the one read. Without any, an empty
        // string is compared, so the test fails instead of reading through a null pointer.
        QCOMPARE(badgeTexts.value(0) ? badgeTexts.value(0)->property("text").toString() : QString(),
                 QStringLiteral("04.03.2026 09:07"));
        QCOMPARE(bool(one(QStringLiteral("sendButton"))), send);
        QCOMPARE(bool(one(QStringLiteral("submittedMark"))), submittedMark);
        QCOMPARE(bool(one(QStringLiteral("cancelledMark"))), cancelledMark);
        QVERIFY(one(QStringLiteral("copyButton")));
        QVERIFY(one(QStringLiteral("deleteButton")));
        if (submittedMark)
            QCOMPARE(one(QStringLiteral("submittedMark"))->property("tooltip").toString(),
                     QStringLiteral("Zum Training eingereicht"));
        // Leaving the tile and its layers closes them.
        QTest::mouseMove(window.get(), QPoint(2, 2));
        // Waits, since the popup need not close in the same moment as the pointer leaves.
        QTRY_VERIFY(!one(QStringLiteral("recordingActionRow")));
    }

    // Keyboard users: the focused card shows the actions, Enter copies, Tab reaches the actions.
    void keyboardFocusShowsTheActions() {
        const Recording r = insert(QStringLiteral("per Tastatur"));
        QTRY_VERIFY(tileOf(r));
        auto* card = inside(tileOf(r), QStringLiteral("recordingCard"));
        QVERIFY(card);
        // init() has given the window the input focus, without which the key would not reach the
        // scene.
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QTRY_VERIFY(card->hasActiveFocus());
        QTRY_VERIFY(one(QStringLiteral("recordingActionRow")));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_COMPARE(testing::toastTitles(),
                     QStringList{"Aufzeichnung in die Zwischenablage kopiert"});
        // Tab goes on into the actions, Space runs one.
        QTest::keyClick(window.get(), Qt::Key_Tab);
        // The focus item may be null while the focus moves; the lines below read its name, so this
        // check comes first.
        QTRY_VERIFY(window->activeFocusItem());
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("sendButton"));
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("copyButton"));
        // Steps back to the send button, so Space triggers sending and not a second copy.
        QTest::keyClick(window.get(), Qt::Key_Backtab);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("sendButton"));
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_COMPARE(root->property("sent").toStringList(), QStringList{r.id.value});
        QTRY_VERIFY(!one(QStringLiteral("recordingActionRow")));
    }

    // The scene's handler merely notes the id of sendRequested, so the test covers the request and
    // the closing of the popup, not what a host does with the request.
    void sendClosesThePopupAndAsksForTheDetails() {
        const Recording r = insert(QStringLiteral("Text"));
        QTRY_VERIFY(tileOf(r));
        hover(tileOf(r));
        QTRY_VERIFY(one(QStringLiteral("sendButton")));
        click(one(QStringLiteral("sendButton")));
        QTRY_COMPARE(root->property("sent").toStringList(), QStringList{r.id.value});
        QTRY_VERIFY(!one(QStringLiteral("recordingActionRow")));
    }

    void copyFromThePopup() {
        const Recording r = insert(QStringLiteral("aus dem Menü kopiert"));
        QTRY_VERIFY(tileOf(r));
        hover(tileOf(r));
        QTRY_VERIFY(one(QStringLiteral("copyButton")));
        click(one(QStringLiteral("copyButton")));
        QTRY_COMPARE(testing::toastTitles(),
                     QStringList{"Aufzeichnung in die Zwischenablage kopiert"});
        // Checked without waiting: by the time the message is out, the popup must already be
        // closed.
        QVERIFY(!one(QStringLiteral("recordingActionRow")));
        QString copied;
        readClipboardFromAnotherProcess(copied);
        QCOMPARE(copied, QStringLiteral("aus dem Menü kopiert"));
    }

    // Only a confirmation deletes: then the row and the audio file go, and the entry with them.
    void deleteAsksFirst_data() {
        // Holds the object name of the button to click, except for "Escape", which stands for the
        // key.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("confirmed") << "confirmModalButton" << true;
        QTest::newRow("cancelled") << "cancelModalButton" << false;
        QTest::newRow("closed with Escape") << "Escape" << false;
    }
    void deleteAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        // One minute before midnight, with the entry to keep at 23:58 of the same day: the
        // question must give the date alone, and the neighbour has to survive.
        const QDateTime created(QDate(2026, 3, 4), QTime(23, 59));
        const Recording keep = insert(QStringLiteral("bleibt"), RecordingStatus::waiting,
                                      created.toSecsSinceEpoch() - 60);
        const Recording r = insert(QStringLiteral("zu löschen"), RecordingStatus::submitted,
                                   created.toSecsSinceEpoch());
        QTRY_VERIFY(tileOf(r));
        // Proves that the file was there, so its absence later can only come from the deletion.
        QVERIFY(QFile::exists(audioPath(r)));
        hover(tileOf(r));
        QTRY_VERIFY(one(QStringLiteral("deleteButton")));
        click(one(QStringLiteral("deleteButton")));

        QTRY_VERIFY(one(QStringLiteral("confirmModalButton")));
        const QString question =
            deleteQuestionStart + "\"zu löschen\" vom 04.03.2026 löschen möchtest?";
        // Looks for the exact sentence in any item's text, whatever that item is called.
        QVERIFY2(!items([&](QQuickItem* i) {
                      return i->property("text").toString() == question;
                  }).isEmpty(),
                 "the question names the text and the date without time");
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else
            click(one(answer));
        QTRY_VERIFY(!one(QStringLiteral("confirmModalButton")));

        if (deleted) {
            // Only the tile is waited for. The row and the file are checked at once after it, so
            // both must be gone by the time the list drops the entry.
            QTRY_VERIFY(!tileOf(r));
            QVERIFY(!rowExists(r));
            QVERIFY(!QFile::exists(audioPath(r)));
        } else {
            // A deletion started in spite of the refusal would need a moment to show, so the
            // checks wait before they look.
            QTest::qWait(100);
            QVERIFY(tileOf(r));
            QVERIFY(rowExists(r));
            QVERIFY(QFile::exists(audioPath(r)));
        }
        QVERIFY(tileOf(keep));
        QVERIFY(rowExists(keep));
        QVERIFY(QFile::exists(audioPath(keep)));
    }

    // The audio file is already gone: the row is deleted all the same, without a message.
    void missingAudioFileStillDeletesTheRow() {
        const Recording r = insert(QStringLiteral("ohne Datei"), RecordingStatus::waiting,
                                   1'700'000'000, std::nullopt, false);
        QTRY_VERIFY(tileOf(r));
        // Calls the action directly, without popup or confirmation, and waits for its end.
        testing::runTask(actions->deleteRecordingAndFile(r.id));
        QVERIFY(!rowExists(r));
        QTRY_VERIFY(!tileOf(r));
        QCOMPARE(testing::toastTitles(), QStringList{});
    }

    // An unknown id makes both actions fail with an error that the caller receives; neither of
    // them shows a message to the user.
    void actionsOnAMissingRecordingFail() {
        QVERIFY(testing::failureOf(actions->copyRecording(RecordingId{QStringLiteral("x")}))
                    .contains("No recording"));
        QVERIFY(
            testing::failureOf(actions->deleteRecordingAndFile(RecordingId{QStringLiteral("x")}))
                .contains("No recording"));
        QCOMPARE(testing::toastTitles(), QStringList{});
    }

    // Pictures for the eye: several entries, one long, the newest hovered with its popup.
    void screenshots() {
        window->resize(720, 640);
        // The times are 300 seconds apart, which puts the four entries in a fixed order, and the
        // statuses cover all three kinds of mark or button.
        insert(QStringLiteral("Patient klagt über seit drei Tagen bestehende Kopfschmerzen."),
               RecordingStatus::cancelled, 1'700'000'000);
        insert(QStringLiteral("Befund: Lunge frei, Herztöne rein und rhythmisch. ").repeated(6),
               RecordingStatus::submitted, 1'700'000'300);
        insert(QStringLiteral("<b>Keine</b> Allergien bekannt & Impfstatus vollständig."),
               RecordingStatus::waiting, 1'700'000'600);
        const Recording newest =
            insert(QStringLiteral("Wiedervorstellung in zwei Wochen zur Kontrolle."),
                   RecordingStatus::waiting, 1'700'000'900);
        QTRY_VERIFY(tileOf(newest));
        // The newest tile may be there before the others, so the picture waits for all four.
        QTRY_COMPARE(named(QStringLiteral("recordingTile")).size(), 4);
        auto* context = componentsContext();
        for (const auto brightness : {larko::Brightness::light, larko::Brightness::dark}) {
            context->setBrightness(brightness);
            hover(tileOf(newest));
            QTRY_VERIFY(one(QStringLiteral("recordingActionRow")));
            // Lets the popup settle and the new colours be drawn before the picture is taken.
            QTest::qWait(100);
            QVERIFY(testing::saveScreenshot(
                *window, QStringLiteral(SENVO_ARTIFACTS_DIR),
                QStringLiteral("history-%1.png")
                    .arg(brightness == larko::Brightness::dark ? "dark" : "light")));
        }
    }
};

// The test class with its Q_OBJECT stands in this .cpp file, so the .moc file has to be included
// after it.
QTEST_MAIN(HistoryListTest)
#include "tst_history_list.moc"
