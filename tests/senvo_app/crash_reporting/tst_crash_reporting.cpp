#include "senvo_app/crash_reporting/crash_reporting.h"
#include "senvo_app/crash_reporting/report_scrubber.h"
#include "support/report_endpoint.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <stdexcept>

using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

using senvo::testing::ReportEndpoint;

struct Envelope {
    json header;
    json itemHeader;
    json event;
    QByteArray payload;
};

Envelope parseEnvelope(const QByteArray& body) {
    const auto lines = body.split('\n');
    if (lines.size() < 3)
        throw std::runtime_error("envelope has fewer than three lines");
    return {json::parse(lines[0].toStdString()), json::parse(lines[1].toStdString()),
            json::parse(lines[2].toStdString()), lines[2]};
}

// A JSON value as text, for comparisons that print readably when they fail.
QString text(const json& value) {
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

bool logHas(const QString& start) {
    const auto lines = larko::LogHistory::shared().lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.startsWith(start); });
}

senvo::CrashReportingOptions optionsFor(const QString& dsn, const QString& folder) {
    senvo::CrashReportingOptions options;
    options.dsn = dsn;
    options.releaseInfo = {QStringLiteral("senvo@1.4.0+7"), QStringLiteral("7"),
                           QStringLiteral("production")};
    options.markerFolder = folder;
    options.sendTimeout = 500ms;
    return options;
}

[[nodiscard]] QCoro::Task<> failingUpload(QString message) {
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error(message.toStdString());
}

constexpr auto sessionToken = "eyJhbGciOiJIUzI1NiJ9.c2Vudm8tc2Vzc2lvbg.sig-1234";

} // namespace

class CrashReportingTest : public QObject {
    Q_OBJECT

    QTemporaryDir markers;

private slots:
    void init() {
        larko::LogHistory::shared().clear();
        QDir(markers.path()).removeRecursively();
        QDir().mkpath(markers.path());
    }

    void dsn_data() {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("envelopeUrl");
        QTest::addColumn<QString>("key");
        QTest::newRow("hosted") << "https://abc123@o7.ingest.example.com/4504"
                                << "https://o7.ingest.example.com/api/4504/envelope/"
                                << "abc123";
        QTest::newRow("port and path") << "http://key@127.0.0.1:9000/sentry/7/"
                                       << "http://127.0.0.1:9000/sentry/api/7/envelope/"
                                       << "key";
        QTest::newRow("legacy secret is not sent") << "https://key:secret@host.example/5"
                                                   << "https://host.example/api/5/envelope/"
                                                   << "key";
        QTest::newRow("no key") << "https://host.example/42"
                                << ""
                                << "";
        QTest::newRow("no project") << "https://key@host.example/"
                                    << ""
                                    << "";
        QTest::newRow("not http") << "ftp://key@host.example/1"
                                  << ""
                                  << "";
        QTest::newRow("not a URL") << "key at host"
                                   << ""
                                   << "";
    }
    void dsn() {
        QFETCH(QString, dsn);
        QFETCH(QString, envelopeUrl);
        QFETCH(QString, key);
        if (envelopeUrl.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, senvo::CrashReportDsn::parse(dsn));
            return;
        }
        const auto parsed = senvo::CrashReportDsn::parse(dsn);
        QCOMPARE(parsed.envelopeUrl.toString(), envelopeUrl);
        QCOMPARE(parsed.publicKey, key);
    }

    void scrubbing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("kept");
        QTest::newRow("registered session token")
            << QStringLiteral("request with %1 failed").arg(sessionToken) << sessionToken
            << "request with";
        QTest::newRow("bearer header") << "Authorization: Bearer abc.DEF-ghi_jkl"
                                       << "abc.DEF-ghi_jkl"
                                       << "Authorization";
        QTest::newRow("e-mail address")
            << "sign-in of dr.anna.muster+senvo@klinik-nord.example failed"
            << "anna.muster"
            << "sign-in of";
        QTest::newRow("password in a form body") << "body email=x&password=hunter2!&remember=1"
                                                 << "hunter2"
                                                 << "remember=1";
        QTest::newRow("token field in JSON") << "{\"access_token\":\"tok-9f8e7d\",\"expires\":3600}"
                                             << "tok-9f8e7d"
                                             << "expires";
        QTest::newRow("dictated text in JSON")
            << "upload answered {\"text\":\"Patient klagt \\\"seit gestern\\\" über "
               "Kopfschmerzen\",\"model\":\"general\"}"
            << "Kopfschmerzen"
            << "general";
        QTest::newRow("corrected transcript")
            << "{\"corrected_text\": \"Befund unauffällig\", \"id\": 12}"
            << "Befund"
            << "\"id\": 12";
        QTest::newRow("nothing secret") << "Database is locked"
                                        << ""
                                        << "Database is locked";
    }
    void scrubbing() {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        QFETCH(QString, kept);
        larko::LogRedaction::registerSecret(QString::fromLatin1(sessionToken));
        const QString scrubbed = senvo::scrubReportText(text);
        larko::LogRedaction::unregisterSecret(QString::fromLatin1(sessionToken));
        if (!secret.isEmpty())
            QVERIFY2(!scrubbed.contains(secret), qPrintable(scrubbed));
        QVERIFY2(scrubbed.contains(kept), qPrintable(scrubbed));
    }

    void uncaughtErrorOfDetachedTaskArrivesWithoutSecrets() {
        ReportEndpoint endpoint;
        QNetworkAccessManager network;
        senvo::CrashReporter reporter(network, optionsFor(endpoint.dsn(), markers.path()));
        senvo::startCrashReporting(reporter);
        larko::LogRedaction::registerSecret(QString::fromLatin1(sessionToken));

        larko::runDetached(
            failingUpload(
                QStringLiteral(
                    "Upload for anna.muster@klinik.example failed with token %1: "
                    "{\"text\":\"Patient hat seit drei Tagen Fieber\"} password=geheim123")
                    .arg(sessionToken)),
            QStringLiteral("dictation upload"));

        QTRY_COMPARE(endpoint.received.size(), 1u);
        // Logged as before.
        QVERIFY(logHas("Uncaught error in dictation upload: Upload for [email] failed with token "
                       "[redacted]") ||
                logHas("Uncaught error in dictation upload: Upload for anna.muster"));
        const auto& request = endpoint.received.front();
        QVERIFY2(
            request.auth.startsWith("Sentry sentry_version=7, sentry_client=senvo-crash-reports/"),
            request.auth);
        QVERIFY2(request.auth.contains("sentry_key=publickey1"), request.auth);
        QCOMPARE(request.contentType, QByteArray("application/x-sentry-envelope"));

        const auto envelope = parseEnvelope(request.body);
        QCOMPARE(text(envelope.header["event_id"]), text(envelope.event["event_id"]));
        QCOMPARE(envelope.header["event_id"].get<std::string>().size(), 32u);
        QCOMPARE(text(envelope.itemHeader["type"]), QStringLiteral("event"));
        QCOMPARE(envelope.itemHeader["length"].get<qsizetype>(), envelope.payload.size());
        const json& event = envelope.event;
        QCOMPARE(text(event["level"]), QStringLiteral("error"));
        QCOMPARE(text(event["platform"]), QStringLiteral("native"));
        QCOMPARE(text(event["release"]), QStringLiteral("senvo@1.4.0+7"));
        QCOMPARE(text(event["dist"]), QStringLiteral("7"));
        QCOMPARE(text(event["environment"]), QStringLiteral("production"));
        QCOMPARE(text(event["tags"]["origin"]), QStringLiteral("dictation upload"));
        QCOMPARE(text(event["contexts"]["os"]["name"]), QStringLiteral("Linux"));
        QVERIFY(!event["contexts"]["os"]["kernel_version"].get<std::string>().empty());
        const json& exception = event["exception"]["values"][0];
        QCOMPARE(text(exception["type"]), QStringLiteral("std::runtime_error"));
        QVERIFY(QString::fromStdString(exception["value"].get<std::string>())
                    .startsWith("Upload for [email] failed"));
        QCOMPARE(text(exception["mechanism"]["type"]), QStringLiteral("uncaught"));
        QCOMPARE(text(exception["mechanism"]["handled"]), QStringLiteral("false"));

        for (const char* secret : {sessionToken, "anna.muster", "Fieber", "geheim123"})
            QVERIFY2(!request.body.contains(secret), secret);
        larko::LogRedaction::unregisterSecret(QString::fromLatin1(sessionToken));
    }

    void markerOfDeadProcessIsSentAtNextStart_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("killWith");
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("killed by SIGSEGV") << "wait" << SIGSEGV << "signal"
                                           << "SIGSEGV"
                                           << "Fatal signal SIGSEGV";
        QTest::newRow("killed by SIGABRT") << "wait" << SIGABRT << "signal"
                                           << "SIGABRT"
                                           << "Fatal signal SIGABRT";
        QTest::newRow("qFatal") << "qfatal" << 0 << "qfatal"
                                << "qFatal"
                                << "Database closed under the dictation of [email]";
        QTest::newRow("exception nobody caught") << "throw" << 0 << "terminate"
                                                 << "std::length_error"
                                                 << "recording buffer overflow";
    }
    void markerOfDeadProcessIsSentAtNextStart() {
        QFETCH(QString, mode);
        QFETCH(int, killWith);
        QFETCH(QString, mechanism);
        QFETCH(QString, type);
        QFETCH(QString, message);

        QProcess victim;
        victim.start(QStringLiteral(CRASH_REPORTING_VICTIM), {markers.path(), mode});
        QVERIFY(victim.waitForStarted());
        if (killWith) {
            QByteArray output;
            while (!output.contains("ready") && victim.waitForReadyRead(20000))
                output += victim.readAllStandardOutput();
            QVERIFY2(output.contains("ready"), output);
            ::kill(static_cast<pid_t>(victim.processId()), killWith);
        }
        QVERIFY(victim.waitForFinished(20000));
        QCOMPARE(victim.exitStatus(), QProcess::CrashExit);
        const auto left =
            QDir(markers.path()).entryList({QStringLiteral("crash-*.marker")}, QDir::Files);
        QCOMPARE(left.size(), 1);

        // The next start.
        ReportEndpoint endpoint;
        QNetworkAccessManager network;
        senvo::CrashReporter reporter(network, optionsFor(endpoint.dsn(), markers.path()));
        senvo::startCrashReporting(reporter);
        QTRY_COMPARE(endpoint.received.size(), 1u);
        QTRY_VERIFY(QDir(markers.path())
                        .entryList({QStringLiteral("crash-*.marker")}, QDir::Files)
                        .isEmpty());

        const auto& request = endpoint.received.front();
        QVERIFY(request.auth.contains("sentry_key=publickey1"));
        const json event = parseEnvelope(request.body).event;
        QCOMPARE(text(event["level"]), QStringLiteral("fatal"));
        // The build that crashed, not the one reporting it.
        QCOMPARE(text(event["release"]), QStringLiteral("senvo@9.8.7+65"));
        QCOMPARE(text(event["environment"]), QStringLiteral("staging"));
        const json& exception = event["exception"]["values"][0];
        QCOMPARE(QString::fromStdString(exception["mechanism"]["type"].get<std::string>()),
                 mechanism);
        QCOMPARE(QString::fromStdString(exception["type"].get<std::string>()), type);
        QCOMPARE(QString::fromStdString(exception["value"].get<std::string>()), message);
        if (killWith)
            QCOMPARE(exception["mechanism"]["meta"]["signal"]["number"].get<int>(), killWith);
        QVERIFY(!exception["stacktrace"]["frames"].empty());
        QVERIFY(
            exception["stacktrace"]["frames"][0]["instruction_addr"].get<std::string>().starts_with(
                "0x"));
        // The frames can be symbolicated: the crashed binary is listed with its build id.
        const json& images = event["debug_meta"]["images"];
        QVERIFY(std::any_of(images.begin(), images.end(), [](const json& image) {
            return image["code_file"] == "crash_reporting_victim" &&
                   image["debug_id"].get<std::string>().size() == 36 &&
                   !image["code_id"].get<std::string>().empty();
        }));
    }

    // A marker as the Windows exception filter writes it (tst_win32_crash_filter runs the
    // filter itself under wine) becomes the same kind of event.
    void markerOfWindowsExceptionIsSent() {
        QFile marker(QDir(markers.path()).filePath(QStringLiteral("crash-4242.marker")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("release=senvo%409.8.7%2B65\ndist=65\nenvironment=staging\n"
                     "time=1700000000\nkind=exception\ntype=EXCEPTION_ACCESS_VIOLATION\n"
                     "message=Unhandled exception 0xc0000005 at 0x7ff6a0001234, writing address "
                     "0x0\nframe=7ff6a0001234\nframe=7ff6a0005678\n");
        marker.close();

        ReportEndpoint endpoint;
        QNetworkAccessManager network;
        senvo::CrashReporter reporter(network, optionsFor(endpoint.dsn(), markers.path()));
        senvo::startCrashReporting(reporter);
        QTRY_COMPARE(endpoint.received.size(), 1u);

        const json event = parseEnvelope(endpoint.received.front().body).event;
        QCOMPARE(text(event["level"]), QStringLiteral("fatal"));
        QCOMPARE(text(event["release"]), QStringLiteral("senvo@9.8.7+65"));
        const json& exception = event["exception"]["values"][0];
        QCOMPARE(text(exception["mechanism"]["type"]), QStringLiteral("exception"));
        QVERIFY(!exception["mechanism"].contains("meta"));
        QCOMPARE(text(exception["type"]), QStringLiteral("EXCEPTION_ACCESS_VIOLATION"));
        QCOMPARE(text(exception["value"]),
                 QStringLiteral(
                     "Unhandled exception 0xc0000005 at 0x7ff6a0001234, writing address 0x0"));
        const json& frames = exception["stacktrace"]["frames"];
        QCOMPARE(frames.size(), 2u);
        QCOMPARE(text(frames[0]["instruction_addr"]), QStringLiteral("0x7ff6a0005678"));
        QCOMPARE(text(frames[1]["instruction_addr"]), QStringLiteral("0x7ff6a0001234"));
    }

    void markerStaysUntilTheEndpointTakesOrRefusesIt_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("kept");
        QTest::newRow("taken") << 200 << false << false;
        QTest::newRow("refused") << 400 << false << false;
        QTest::newRow("rate limited") << 429 << false << true;
        QTest::newRow("server fault") << 503 << false << true;
        QTest::newRow("no answer: given up after the timeout") << 200 << true << true;
    }
    void markerStaysUntilTheEndpointTakesOrRefusesIt() {
        QFETCH(int, status);
        QFETCH(bool, hold);
        QFETCH(bool, kept);
        const QString marker = QDir(markers.path()).filePath(QStringLiteral("crash-4242.marker"));
        QFile file(marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("release=senvo%401.3.0%2B5\ndist=5\nenvironment=production\ntime="
                   "1700000000\nkind=signal\n"
                   "signal=11\nname=SIGSEGV\nframe=55d0c0de\nframe=55d0beef\n");
        file.close();

        ReportEndpoint endpoint;
        endpoint.status = status;
        endpoint.hold = hold;
        QNetworkAccessManager network;
        senvo::CrashReporter reporter(network, optionsFor(endpoint.dsn(), markers.path()));
        QCoro::waitFor(reporter.sendPendingCrashMarkers());
        QCOMPARE(endpoint.received.size(), 1u);
        QCOMPARE(QFile::exists(marker), kept);

        const json event = parseEnvelope(endpoint.received.front().body).event;
        QCOMPARE(text(event["release"]), QStringLiteral("senvo@1.3.0+5"));
        QCOMPARE(text(event["timestamp"]), QStringLiteral("2023-11-14T22:13:20.000Z"));
        const json& frames = event["exception"]["values"][0]["stacktrace"]["frames"];
        // Outermost caller first.
        QCOMPARE(text(frames[0]["instruction_addr"]), QStringLiteral("0x55d0beef"));
        QCOMPARE(text(frames[1]["instruction_addr"]), QStringLiteral("0x55d0c0de"));
    }

    void withoutUsableDsnNothingIsSent_data() {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("expectedLog");
        QTest::newRow("empty") << ""
                               << "Crash reporting is off: this build has no crash-report DSN";
        QTest::newRow("invalid") << "https://sentry.example/42"
                                 << "Crash reporting is off: Crash-report DSN has no public key";
    }
    void withoutUsableDsnNothingIsSent() {
        QFETCH(QString, dsn);
        QFETCH(QString, expectedLog);
        ReportEndpoint endpoint;
        const QString marker = QDir(markers.path()).filePath(QStringLiteral("crash-77.marker"));
        QFile file(marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kind=signal\nsignal=6\nname=SIGABRT\n");
        file.close();

        QNetworkAccessManager network;
        senvo::CrashReporter reporter(network, optionsFor(dsn, markers.path()));
        QVERIFY(!reporter.isEnabled());
        senvo::startCrashReporting(reporter);
        QVERIFY(logHas(expectedLog));
        larko::runDetached(failingUpload(QStringLiteral("offline")),
                           QStringLiteral("settings load"));
        QTRY_VERIFY(logHas("Uncaught error in settings load: offline"));

        // Proving that nothing arrives needs a moment of waiting.
        QTest::qWait(300);
        QVERIFY(endpoint.received.empty());
        QVERIFY(QFile::exists(marker));
    }
};

QTEST_GUILESS_MAIN(CrashReportingTest)
#include "tst_crash_reporting.moc"
