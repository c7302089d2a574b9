// The signed-in home and history pages of the real client window, signed in against the
// devserver, with many recordings in the list:
//   - idle: frames drawn and timer events delivered on the UI thread (by receiver) over a quiet
//     stretch on the home page, beside every thread's context switches (all wake-ups, ours or
//     Qt's, whichever thread they are on);
//   - a committed insert (RecordingsDao's task done) to the first frame after the model's
//     rowsInserted, and whether the new entry is in that frame;
//   - resident memory with an empty list and with each number of rows.
// Filling the table goes through the signed-in database's connection in one transaction (the
// list takes it as one change); the measured inserts go through RecordingsDao one by one.
#include "core/authenticated_core.h"
#include "signed_in_client.h"

#include "support/resident_memory.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "senvo_db/src/db/app/recordings_dao.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

using namespace senvo;
using namespace std::chrono_literals;
using senvo::testing::residentKiB;
using senvo::testing::runTask;

namespace {

// Voluntary and involuntary context switches of every thread of this process, by thread id,
// with the thread's name.
struct ThreadSwitches {
    QString name;
    long switches = 0;
};
std::map<QString, ThreadSwitches> threadSwitches() {
    std::map<QString, ThreadSwitches> result;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        ThreadSwitches entry{QString::fromUtf8(comm.readAll().trimmed()), 0};
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                entry.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        result[tid] = entry;
    }
    return result;
}

// Timer events delivered on the UI thread while counting, by receiver: its class, its object
// name, a timer's interval, and the class of its parent, so that a periodic wake-up can be
// traced to whoever started it.
class TimerEventCounter : public QObject {
public:
    bool counting = false;
    std::map<QString, int> byReceiver;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (counting && event->type() == QEvent::Timer)
            ++byReceiver[describe(receiver)];
        return false;
    }

private:
    static QString describe(QObject* o) {
        QString text = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty())
            text += QStringLiteral(" \"%1\"").arg(o->objectName());
        if (auto* timer = qobject_cast<QTimer*>(o))
            text += QStringLiteral(" %1 ms").arg(timer->interval());
        if (QObject* parent = o->parent()) {
            text += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className());
            if (!parent->objectName().isEmpty())
                text += QStringLiteral(" \"%1\"").arg(parent->objectName());
        }
        return text;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const char* phrases[] = {
    "Der Patient berichtet über seit drei Tagen bestehende Kopfschmerzen ohne Fieber.",
    "Die Wunde heilt gut, Verband morgen wechseln.",
    "Die Untersuchung ist unauffällig, die Pupillen sind isokor, die Lichtreaktion ist prompt. "
    "Kein Meningismus, keine fokalen neurologischen Ausfälle.",
    "Kontrolle in zwei Wochen.",
};

class ScreensBench {
public:
    ScreensBench() {
        signedIn_.start();
        window_ = &signedIn_.window();
        goTo(NavigationPage::Home);

        // Counted from the render loop's thread, whichever it is.
        QObject::connect(
            window_, &QQuickWindow::frameSwapped, window_, [this] { onFrameSwapped(); },
            Qt::DirectConnection);
        QObject::connect(
            window_, &QQuickWindow::afterSynchronizing, window_, [this] { onSynchronized(); },
            Qt::DirectConnection);
        QObject::connect(core().recordingsModel(), &QAbstractItemModel::rowsInserted,
                         core().recordingsModel(), [this] { onRowsInserted(); });
        QCoreApplication::instance()->installEventFilter(&timers_);
    }

    ~ScreensBench() { QCoreApplication::instance()->removeEventFilter(&timers_); }

    AuthenticatedCore& core() { return signedIn_.core(); }
    int rows() { return core().recordingsModel()->rowCount(); }

    void goTo(NavigationPage page) {
        core().navigationBloc->changePage(page);
        const QString name = page == NavigationPage::Home ? QStringLiteral("homePage")
                                                          : QStringLiteral("historyPage");
        if (!QTest::qWaitFor([&] { return (page_ = signedIn_.shown(name)); }, 10000))
            throw std::runtime_error("the page did not show");
        settle();
    }

    // Fills the table up to `total` rows in one transaction and waits until the list has them.
    void fillTo(int total) {
        const int missing = total - rows();
        const qint64 session = core().storage.appSession.id.value;
        runTask(core().storage.database->connection().write<int>(
            {QStringLiteral("recordings")}, [missing, session](SQLite::Database& db) {
                SQLite::Statement insert(
                    db, "INSERT INTO recordings (id, cloud_recording_id, session_id, model, "
                        "generated_text, status, file_type, duration) "
                        "VALUES (?, ?, ?, 'general', ?, 'waiting', 'flac', 4200000)");
                for (int i = 0; i < missing; ++i) {
                    const std::string id = RecordingId::generate().value.toStdString();
                    insert.bind(1, id);
                    insert.bind(2, id);
                    insert.bind(3, static_cast<int64_t>(session));
                    insert.bind(4, std::string(phrases[i % std::size(phrases)]) + " (" +
                                       std::to_string(i) + ")");
                    insert.exec();
                    insert.reset();
                }
                return missing;
            }));
        if (!QTest::qWaitFor([&] { return rows() == total; }, 60000))
            throw std::runtime_error("the list did not take the rows");
        settle();
    }

    // Lets the page finish what the last change started (layout, transitions, toasts).
    void settle() {
        larko::ToastCenter::shared().dismissAll();
        QCursor::setPos(window_->screen()->geometry().bottomRight());
        QTest::qWait(1500);
    }

    void idle(int seconds) {
        settle();
        const auto switchesBefore = threadSwitches();
        frames_ = 0;
        timers_.byReceiver.clear();
        // Waited for in a plain event loop: QTest's waits wake up every 10 ms themselves.
        QEventLoop loop;
        QTimer end;
        end.setObjectName(QStringLiteral("bench: end of the idle stretch"));
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
        timers_.counting = true;
        end.start(seconds * 1000);
        loop.exec();
        timers_.counting = false;
        const int frames = frames_;
        const auto switchesAfter = threadSwitches();

        int timerEvents = 0;
        for (const auto& [receiver, count] : timers_.byReceiver)
            timerEvents += count;
        std::printf("idle %d s on the home page, %d rows: %d frames, %d timer events on the UI "
                    "thread\n",
                    seconds, rows(), frames, timerEvents);
        for (const auto& [receiver, count] : timers_.byReceiver)
            std::printf("    %5d  %s\n", count, qPrintable(receiver));
        std::printf("  context switches by thread (all wake-ups of the process):\n");
        for (const auto& [tid, after] : switchesAfter) {
            const auto before = switchesBefore.find(tid);
            const long delta =
                after.switches - (before == switchesBefore.end() ? 0 : before->second.switches);
            if (delta > 0)
                std::printf("    %5ld  %s (%s)\n", delta, qPrintable(after.name), qPrintable(tid));
        }
    }

    void memory(const char* what) {
        settle();
        const long client = residentKiB();
        const auto ratio = [client](long floor) {
            return floor > 0 ? double(client) / double(floor) : 0.0;
        };
        const bool software =
            window_->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        std::printf("resident memory, home page, %s (%d rows): %ld KiB, drawn by %s\n", what,
                    rows(), client, software ? "the software renderer" : "OpenGL");
        for (const auto& [floor, options, renderer] :
             {std::tuple{"bare Qt Quick window", QStringList{}, Renderer::qtDefault},
              std::tuple{"bare QML window with one line of text", QStringList{"--qml"},
                         Renderer::qtDefault},
              std::tuple{"bare Qt Quick window", QStringList{}, Renderer::software},
              std::tuple{"bare QML window with one line of text", QStringList{"--qml"},
                         Renderer::software}}) {
            const long kib = bareWindowResidentKiB(options, renderer);
            std::printf("    %s, %s: %ld KiB, ratio %.2f\n", floor,
                        renderer == Renderer::software ? "software renderer" : "Qt's default", kib,
                        ratio(kib));
        }
    }

    enum class Renderer { qtDefault, software };

    // The floors, measured now on the same display: a bare Qt Quick window of the same size
    // (with `--qml`: a QML file with one line of text), as resident as this process after its
    // settle time; drawn as Qt draws by default, or by its software renderer.
    static long bareWindowResidentKiB(QStringList options, Renderer renderer) {
        QProcess bare;
        if (renderer == Renderer::software) {
            auto environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
            bare.setProcessEnvironment(environment);
        }
        bare.start(QStringLiteral(BARE_WINDOW_PROGRAM),
                   options << QStringLiteral("--resident-after-ms") << QStringLiteral("1500"));
        if (!bare.waitForFinished(30000))
            return -1;
        const QByteArray out = bare.readAllStandardOutput();
        const auto at = out.indexOf("resident-kib ");
        return at < 0 ? -1 : out.mid(at + 13).trimmed().toLong();
    }

    // `count` inserts through the DAO, each timed from its committed task to the first frame
    // after rowsInserted.
    void inserts(const char* pageName, int count) {
        std::vector<double> toRows, toFrame;
        int inFirstFrame = 0;
        int worstFrames = 0;
        int notShown = 0;
        for (int i = 0; i < count; ++i) {
            const Insert result = insertOne(i);
            toRows.push_back(result.rowsInsertedMs);
            toFrame.push_back(result.frameMs);
            if (result.framesUntilShown == 1)
                ++inFirstFrame;
            if (result.framesUntilShown == 0)
                ++notShown;
            worstFrames = std::max(worstFrames, result.framesUntilShown);
            QTest::qWait(300);
        }
        std::printf("insert to frame, %s, %d rows, %d inserts (ms): rowsInserted median %.1f "
                    "worst %.1f; first frame after it median %.1f worst %.1f; new entry in that "
                    "frame %d of %d (worst: shown in frame %d; not shown %d)\n",
                    pageName, rows(), count, median(toRows),
                    *std::max_element(toRows.begin(), toRows.end()), median(toFrame),
                    *std::max_element(toFrame.begin(), toFrame.end()), inFirstFrame, count,
                    worstFrames, notShown);
    }

private:
    struct Insert {
        double rowsInsertedMs = 0;
        double frameMs = 0;       // the first frame swapped after rowsInserted
        int framesUntilShown = 0; // 1: the new entry is in that first frame; 0: never
    };

    // The tile of this recording, shown and inside its list's viewport.
    static bool tileShown(QQuickItem* root, const QString& id, const QRectF& viewport) {
        if (!root || !root->isVisible() || root->opacity() <= 0)
            return false;
        if (root->objectName() == QLatin1String("recordingTile") &&
            root->property("recordingId").toString() == id)
            return root->mapRectToScene(root->boundingRect()).intersects(viewport) &&
                   root->height() > 0;
        for (auto* child : root->childItems())
            if (tileShown(child, id, viewport))
                return true;
        return false;
    }

    static QQuickItem* findTile(QQuickItem* root, const QString& id) {
        if (!root)
            return nullptr;
        if (root->objectName() == QLatin1String("recordingTile") &&
            root->property("recordingId").toString() == id)
            return root;
        for (auto* child : root->childItems())
            if (auto* found = findTile(child, id))
                return found;
        return nullptr;
    }

    // Window thread and render thread: the render loop may be threaded.
    void onSynchronized() {
        std::lock_guard lock(mutex_);
        if (!pending_ || !rowsInsertedNs_)
            return;
        // The GUI thread is blocked while the scene synchronises, so its items can be read.
        QQuickItem* list = testing::shownItems(page_, QStringLiteral("historyList")).value(0);
        const QRectF viewport = list ? list->mapRectToScene(list->boundingRect())
                                     : QRectF(window_->contentItem()->boundingRect());
        syncedShown_ = tileShown(list, pendingId_, viewport);
        synced_ = true;
    }

    void onFrameSwapped() {
        ++frames_;
        std::lock_guard lock(mutex_);
        if (!pending_ || !rowsInsertedNs_ || !synced_)
            return;
        ++framesAfterRows_;
        if (!firstFrameNs_)
            firstFrameNs_ = clock_.nsecsElapsed();
        if (syncedShown_) {
            pending_ = false;
            QMetaObject::invokeMethod(
                &loop_, [this] { loop_.quit(); }, Qt::QueuedConnection);
        }
    }

    void onRowsInserted() {
        std::lock_guard lock(mutex_);
        if (pending_ && !rowsInsertedNs_)
            rowsInsertedNs_ = clock_.nsecsElapsed();
    }

    [[nodiscard]] static QCoro::Task<>
    insertAndStamp(RecordingsDao& dao, RecordingsTableCompanion entry, ScreensBench* self) {
        const Recording stored = co_await dao.insertRecording(std::move(entry));
        std::lock_guard lock(self->mutex_);
        self->committedNs_ = self->clock_.nsecsElapsed();
        self->committedId_ = stored.id.value;
    }

    Insert insertOne(int index) {
        const RecordingId id = RecordingId::generate();
        {
            std::lock_guard lock(mutex_);
            pending_ = true;
            pendingId_ = id.value;
            committedNs_ = rowsInsertedNs_ = firstFrameNs_ = 0;
            framesAfterRows_ = 0;
            synced_ = syncedShown_ = false;
        }
        clock_.start();
        auto entry = RecordingsTableCompanion::insert(
            CloudRecordingId{QStringLiteral("bench")}, core().storage.appSession.id,
            QStringLiteral("general"),
            QStringLiteral("Neuer Eintrag %1: ").arg(index) + QString::fromUtf8(phrases[0]),
            RecordingStatus::waiting, RecordingFileType::flac, 4200ms, id);
        auto task =
            insertAndStamp(core().storage.database->recordingsDao(), std::move(entry), this);
        // Stopped after each insert: a left-over timeout would end a later insert's wait.
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop_, [this] { loop_.exit(1); });
        timeout.start(5000);
        const bool shownInTime = loop_.exec() == 0;
        timeout.stop();
        std::lock_guard lock(mutex_);
        pending_ = false;
        if (!shownInTime) {
            QQuickItem* list = testing::shownItems(page_, QStringLiteral("historyList")).value(0);
            std::printf(
                "  insert %d not shown within 5 s: committed %d, rowsInserted %d, %d frames "
                "after it; list at the newest: %s (contentY %.0f, originY %.0f)\n",
                index, committedNs_ != 0, rowsInsertedNs_ != 0, framesAfterRows_,
                list && list->property("atYEnd").toBool() ? "yes" : "no",
                list ? list->property("contentY").toDouble() : 0.0,
                list ? list->property("originY").toDouble() : 0.0);
            if (QQuickItem* tile = findTile(list, pendingId_))
                std::printf(
                    "    its tile: y %.0f height %.0f visible %d; the list's viewport in the "
                    "scene: y %.0f height %.0f; first row's tile: %s\n",
                    tile->mapRectToScene(tile->boundingRect()).y(), tile->height(),
                    tile->isVisible(), list->mapRectToScene(list->boundingRect()).y(),
                    list->height(),
                    findTile(list, core()
                                       .recordingsModel()
                                       ->data(core().recordingsModel()->index(1),
                                              RecordingsModel::RecordingIdRole)
                                       .toString())
                        ? "exists"
                        : "none");
            else
                std::printf("    no tile was made for it\n");
            return {rowsInsertedNs_ ? double(rowsInsertedNs_ - committedNs_) / 1e6 : -1,
                    firstFrameNs_ ? double(firstFrameNs_ - committedNs_) / 1e6 : -1, 0};
        }
        if (!committedNs_ || committedId_ != id.value)
            throw std::runtime_error("the insert's task had not ended when the entry showed");
        return {double(rowsInsertedNs_ - committedNs_) / 1e6,
                double(firstFrameNs_ - committedNs_) / 1e6, framesAfterRows_};
    }

    testing::SignedInClient signedIn_;
    QQuickWindow* window_ = nullptr;
    QQuickItem* page_ = nullptr;

    TimerEventCounter timers_;
    std::atomic<int> frames_ = 0;

    // One insert being followed; shared with the render thread.
    std::mutex mutex_;
    QElapsedTimer clock_;
    QEventLoop loop_;
    bool pending_ = false;
    QString pendingId_;
    QString committedId_;
    qint64 committedNs_ = 0;
    qint64 rowsInsertedNs_ = 0;
    qint64 firstFrameNs_ = 0;
    int framesAfterRows_ = 0;
    bool synced_ = false;
    bool syncedShown_ = false;
};

} // namespace

// Arguments: seconds of idle, inserts per page and row count.
int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int insertRuns = argc > 2 ? std::atoi(argv[2]) : 9;
    try {
        ScreensBench bench;
        bench.memory("empty list");
        for (const int total : {1000, 10000}) {
            bench.goTo(NavigationPage::Home);
            bench.fillTo(total);
            bench.memory("filled");
            if (total == 1000)
                bench.idle(idleSeconds);
            bench.inserts("home", insertRuns);
            bench.goTo(NavigationPage::History);
            bench.inserts("history", insertRuns);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_screens: %s\n", e.what());
        return 1;
    }
    return 0;
}
