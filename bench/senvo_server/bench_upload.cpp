// Upload path: a 60 s FLAC through createTranscript to the devserver, beside curl posting the
// same multipart body to the same endpoint. Both include the devserver's own work (reading the
// audio); the ratio shows what the client adds on top of a plain HTTP client.
#include "../../tests/support/fakes/memory_key_value_store.h"

#include "src/auth/senvo_backend_bloc.h"
#include "src/gateway/multipart_form.h"
#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// Members are built in this order and destroyed in reverse, so `store` is ready before
// `credentials` takes it, and `backend`, which main creates from `credentials` and the server's
// address, goes before both.
struct Setup {
    senvo::testing::DevServerFixture server;
    MemoryKeyValueStore store;
    senvo::CredentialsBloc credentials{store};
    std::unique_ptr<senvo::SenvoBackendBloc> backend;
    QByteArray flac = senvo::testing::makeFlac(60);
    QString token;
};
// Points at the Setup on main's stack, because a benchmark function receives only its State. Main
// must set it before the benchmarks run.
Setup* setup = nullptr;
// Mean seconds per iteration, filled in by RatioReporter. Zero means that the benchmark did not
// report, for instance because a filter left it out.
double clientSeconds = 0;
double curlSeconds = 0;

void BM_CreateTranscript(benchmark::State& state) {
    for (auto _ : state) {
        const auto result = senvo::testing::runTask(
            setup->backend->manualGateway().createTranscript({"audio/flac", "flac", setup->flac}));
        benchmark::DoNotOptimize(result);
    }
    // Counts the FLAC bytes only, not the multipart framing, so both benchmarks report throughput
    // on the same basis.
    state.SetBytesProcessed(state.iterations() * setup->flac.size());
}

// The body is assembled and written to disk once, outside the timed loop. Each iteration pays for
// starting curl as well as for the request.
void BM_CurlSameBody(benchmark::State& state) {
    senvo::MultipartForm form;
    form.addText("transcript_requested_at", "2030-01-01T00:00:00.000Z");
    form.addFile("file", "recording.flac", senvo::MediaType::parse("audio/flac"), setup->flac);
    QTemporaryFile body;
    body.open();
    body.write(form.finish());
    // curl opens the file by name, so buffered bytes must have been written out by then. `body`
    // has to stay in scope through the loop, since its destructor removes the file.
    body.flush();
    // The response goes to /dev/null and `-w` prints the status code, so standard output is
    // exactly `200` on success.
    const QStringList arguments{"-s",
                                "-o",
                                "/dev/null",
                                "-w",
                                "%{http_code}",
                                "-H",
                                "Authorization: Bearer " + setup->token,
                                "-H",
                                "Content-Type: " + QString::fromLatin1(form.contentType()),
                                "--data-binary",
                                "@" + body.fileName(),
                                setup->server.baseUrl().toString() + "/main/v1/transcribe"};
    for (auto _ : state) {
        QProcess curl;
        curl.start("curl", arguments);
        curl.waitForFinished(-1);
        if (curl.readAllStandardOutput() != "200")
            state.SkipWithError("curl did not get 200");
    }
    state.SetBytesProcessed(state.iterations() * setup->flac.size());
}

// Keeps the mean time per iteration of each benchmark for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The adjusted time is per iteration in the run's own unit: 250 ms divided by the
            // multiplier 1000 gives 0.25 s.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // Compares by prefix because UseRealTime appends a suffix to the reported name. If
            // several runs match, the last one wins.
            if (run.benchmark_name().starts_with("BM_CreateTranscript"))
                clientSeconds = seconds;
            else if (run.benchmark_name().starts_with("BM_CurlSameBody"))
                curlSeconds = seconds;
        }
    }
};

} // namespace

BENCHMARK(BM_CreateTranscript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlSameBody)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup s;
    s.token = s.server.signUp("bench@example.org").token;
    s.backend =
        senvo::testing::runTask(senvo::SenvoBackendBloc::create(s.credentials, s.server.baseUrl()));
    senvo::testing::runTask(s.backend->authClient().signInWithSession(
        {"bench", s.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));
    setup = &s;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Needs both times, which also avoids dividing by zero. With 0.030 s and 0.020 s it prints
    // 1.50 (30.0 ms vs 20.0 ms).
    if (clientSeconds > 0 && curlSeconds > 0)
        std::printf("createTranscript / curl, same body and endpoint: %.2f (%.1f ms vs %.1f ms)\n",
                    clientSeconds / curlSeconds, clientSeconds * 1000, curlSeconds * 1000);
    benchmark::Shutdown();
    return 0;
}
