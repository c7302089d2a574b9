// With 10,000 rows in `recordings`: how long a committed insert takes to reach a listener of the
// watched list, and to come out of the history's list model as one inserted row, beside the same
// query run by the sqlite3 command-line tool on the same file (the floor: its time includes the
// tool's process start and its text output), and how many inserts per second the worker
// sustains. The timed rows run three times and report mean, median and spread. Compare the rows of
// one run with each other; the absolute times depend on the machine.
#include "db/app/app_database.h"
#include "db/app/app_sessions_dao.h"
#include "db/app/recordings_dao.h"
#include "models/recordings_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

constexpr int tableRows = 10'000;

template <typename T> T run(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    [](QCoro::Task<T> t, std::optional<T>* out, QEventLoop* l) -> QCoro::Task<> {
        *out = co_await std::move(t);
        l->quit();
    }(std::move(task), &result, &loop);
    if (!result)
        loop.exec();
    return std::move(*result);
}

struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    AppDatabase db{std::make_shared<DatabaseConnection>(path)};
    AppSession session = run(db.appSessionsDao().insertAppSession());

    Fixture() {
        // Filled directly, in one transaction: the setup is not what is measured.
        run(db.connection().write<int>(
            {QStringLiteral("recordings")}, [this](SQLite::Database& raw) {
                SQLite::Statement insert(
                    raw, "INSERT INTO recordings (id, cloud_recording_id, session_id, model, "
                         "generated_text, status, file_type, duration) "
                         "VALUES (?, ?, ?, 'general', ?, 'waiting', 'flac', 4200)");
                for (int i = 0; i < tableRows; ++i) {
                    const std::string id = RecordingId::generate().value.toStdString();
                    insert.bind(1, id);
                    insert.bind(2, id);
                    insert.bind(3, static_cast<int64_t>(session.id.value));
                    insert.bind(
                        4, "Der Patient berichtet über seit drei Tagen bestehende Kopfschmerzen.");
                    insert.exec();
                    insert.reset();
                }
                return tableRows;
            }));
    }

    RecordingsTableCompanion entry() const {
        return RecordingsTableCompanion::insert(
            CloudRecordingId{QStringLiteral("c")}, session.id, QStringLiteral("general"),
            QStringLiteral("Befund unauffällig."), RecordingStatus::waiting,
            RecordingFileType::flac, 4200ms);
    }
};

// Wall time and the CPU time of the whole process (every thread) between two points on the UI
// thread. On a machine shared with other work the CPU time is the steadier figure.
class Since {
public:
    void mark() {
        timer_.start();
        cpuAtMark_ = processCpuSeconds();
    }
    double seconds() const { return double(timer_.nsecsElapsed()) / 1e9; }
    double cpuSeconds() const { return processCpuSeconds() - cpuAtMark_; }

private:
    static double processCpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
    QElapsedTimer timer_;
    double cpuAtMark_ = 0;
};

// From the commit (the connection announcing the written table on the UI thread, which is what
// starts the re-run) to the listener of the watched list holding the new row. The time from the
// insert call, commit included, is the counter `from_insert_ms`.
void BM_CommittedInsertToWatchedList(benchmark::State& state) {
    Fixture f;
    auto& dao = f.db.recordingsDao();
    QEventLoop loop;
    Since committed, called;
    auto commits =
        f.db.connection().tableUpdates().listen([&](const QStringList&) { committed.mark(); });
    std::size_t lastSize = 0;
    double fromInsert = 0, cpu = 0;
    auto subscription = dao.streamRecordings().listen([&](const std::vector<Recording>& rows) {
        cpu += committed.cpuSeconds();
        lastSize = rows.size();
        loop.quit();
    });
    loop.exec(); // the first result
    cpu = 0;
    for (auto _ : state) {
        const std::size_t before = lastSize;
        called.mark();
        auto inserted = dao.insertRecording(f.entry());
        while (lastSize == before)
            loop.exec();
        state.SetIterationTime(committed.seconds());
        fromInsert += called.seconds();
        run(std::move(inserted));
    }
    state.counters["rows"] = static_cast<double>(lastSize);
    state.counters["from_insert_ms"] = 1000 * fromInsert / double(state.iterations());
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
}

// The same to the history's list model (newest first, as the history lists show it) announcing
// the one inserted row.
void BM_CommittedInsertToModelRowInserted(benchmark::State& state) {
    Fixture f;
    auto& dao = f.db.recordingsDao();
    Since committed;
    auto commits =
        f.db.connection().tableUpdates().listen([&](const QStringList&) { committed.mark(); });
    RecordingsModel model(dao.streamRecordings(), RecordingsModel::Order::newestFirst);
    QEventLoop loop;
    int insertedRows = 0;
    double cpu = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop,
                     [&](const QModelIndex&, int first, int last) {
                         cpu += committed.cpuSeconds();
                         insertedRows = last - first + 1;
                         loop.quit();
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &loop, [] {
        std::fprintf(stderr, "the model was reset\n");
        std::abort();
    });
    loop.exec(); // the first result
    cpu = 0;
    for (auto _ : state) {
        auto inserted = dao.insertRecording(f.entry());
        loop.exec();
        state.SetIterationTime(committed.seconds());
        run(std::move(inserted));
        if (insertedRows != 1)
            return state.SkipWithError("not one inserted row");
    }
    state.counters["rows"] = model.count();
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
}

// The model's own share: one list with a new row at the end, then the list without it, applied
// to 10,000 rows (per iteration both, so one apply is half the time).
void BM_ModelAppliesOneNewRowAndItsRemoval(benchmark::State& state) {
    Fixture f;
    auto without = run(f.db.connection().read<std::vector<Recording>>([](SQLite::Database& raw) {
        SQLite::Statement query(raw, std::string("SELECT ") + recordingColumns +
                                         " FROM recordings ORDER BY created_at ASC");
        std::vector<Recording> rows;
        while (query.executeStep())
            rows.push_back(readRecording(query));
        return rows;
    }));
    auto with = without;
    with.push_back(with.front());
    with.back().id = RecordingId::generate();
    larko::StreamController<std::vector<Recording>> source;
    RecordingsModel model(source.stream());
    source.add(without);
    for (auto _ : state) {
        source.add(with);
        source.add(without);
    }
    state.counters["rows"] = model.count();
}

// What every re-run cost before the rows of the previous run were taken over: the query in
// creation order with each row decoded into a record.
void BM_QueryDecodingEveryRow(benchmark::State& state) {
    Fixture f;
    f.db.connection().close();
    SQLite::Database raw(f.path.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
    raw.exec("PRAGMA cache_size = -16384");
    SQLite::Statement query(raw, std::string("SELECT ") + recordingColumns +
                                     " FROM recordings ORDER BY created_at ASC");
    for (auto _ : state) {
        std::vector<Recording> rows;
        while (query.executeStep())
            rows.push_back(readRecording(query));
        query.reset();
        benchmark::DoNotOptimize(rows.data());
    }
}

// CPU time of this process's finished children.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_SameQueryBySqlite3Tool(benchmark::State& state) {
    Fixture f;
    f.db.connection().close();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        state.SkipWithError("sqlite3 tool not installed");
        return;
    }
    const QString query = QStringLiteral("SELECT %1 FROM recordings ORDER BY created_at ASC;")
                              .arg(QString::fromLatin1(recordingColumns));
    const double cpuBefore = childrenCpuSeconds();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(tool, {f.path, query});
        process.waitForFinished(-1);
        if (process.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
    state.counters["cpu_ms"] =
        1000 * (childrenCpuSeconds() - cpuBefore) / double(state.iterations());
}

// The query alone, in this process on a connection of its own: SQLite stepping through the rows
// in creation order and handing out every value (no records built). What is left of a re-run
// beyond this is the client's.
void BM_SameQueryInProcess(benchmark::State& state) {
    Fixture f;
    f.db.connection().close();
    SQLite::Database raw(f.path.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
    raw.exec("PRAGMA cache_size = -16384");
    SQLite::Statement query(raw, std::string("SELECT ") + recordingColumns +
                                     " FROM recordings ORDER BY created_at ASC");
    std::int64_t sink = 0;
    for (auto _ : state) {
        while (query.executeStep())
            for (int i = 0; i < query.getColumnCount(); ++i)
                sink += query.getColumn(i).getBytes();
        query.reset();
    }
    benchmark::DoNotOptimize(sink);
}

void BM_InsertThroughput(benchmark::State& state) {
    Fixture f;
    auto& dao = f.db.recordingsDao();
    for (auto _ : state)
        benchmark::DoNotOptimize(run(dao.insertRecording(f.entry())));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_CommittedInsertToWatchedList)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CommittedInsertToModelRowInserted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ModelAppliesOneNewRowAndItsRemoval)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SameQueryBySqlite3Tool)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QueryDecodingEveryRow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SameQueryInProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertThroughput)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
