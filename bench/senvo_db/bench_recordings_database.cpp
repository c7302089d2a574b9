// With 10,000 rows in `recordings`: how long a committed insert takes to reach a listener of the
// watched list, and to come out of the history's list model as one inserted row, beside the same
// query run by the sqlite3 command-line tool on the same file, and how many inserts per second
// the worker sustains. Compare the rows of one run with each other; the absolute times depend on
// the machine.
#include "db/app/app_database.h"
#include "db/app/app_sessions_dao.h"
#include "db/app/recordings_dao.h"
#include "models/recordings_model.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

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

void BM_InsertToWatchedListEmits(benchmark::State& state) {
    Fixture f;
    auto& dao = f.db.recordingsDao();
    QEventLoop loop;
    std::size_t lastSize = 0;
    auto subscription = dao.streamRecordings().listen([&](const std::vector<Recording>& rows) {
        lastSize = rows.size();
        loop.quit();
    });
    loop.exec(); // the first result
    for (auto _ : state) {
        const std::size_t before = lastSize;
        auto inserted = dao.insertRecording(f.entry());
        while (lastSize == before)
            loop.exec();
        run(std::move(inserted));
    }
    state.counters["rows"] = static_cast<double>(lastSize);
}

void BM_InsertToModelRowInserted(benchmark::State& state) {
    Fixture f;
    auto& dao = f.db.recordingsDao();
    RecordingsModel model(dao.streamRecordings());
    QEventLoop loop;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, &QEventLoop::quit);
    loop.exec(); // the first result
    for (auto _ : state) {
        auto inserted = dao.insertRecording(f.entry());
        loop.exec();
        run(std::move(inserted));
    }
    state.counters["rows"] = model.count();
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
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(tool, {f.path, query});
        process.waitForFinished(-1);
        if (process.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
}

void BM_InsertThroughput(benchmark::State& state) {
    Fixture f;
    auto& dao = f.db.recordingsDao();
    for (auto _ : state)
        benchmark::DoNotOptimize(run(dao.insertRecording(f.entry())));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_InsertToWatchedListEmits)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertToModelRowInserted)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelAppliesOneNewRowAndItsRemoval)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SameQueryBySqlite3Tool)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertThroughput)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
