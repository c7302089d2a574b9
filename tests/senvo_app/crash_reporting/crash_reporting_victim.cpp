// Starts crash reporting like the client does, then dies:
//   crash_reporting_victim <marker folder> wait|qfatal|throw
// "wait" prints "ready" and runs until a signal kills it.
#include "senvo_app/crash_reporting/crash_reporting.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>

int main(int argc, char* argv[]) {
    // The test kills this process on purpose: no core files.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QNetworkAccessManager network;
    senvo::CrashReportingOptions options;
    // Nothing listens there: this run only leaves its marker.
    options.dsn = QStringLiteral("http://victimkey@127.0.0.1:9/1");
    options.releaseInfo = {QStringLiteral("senvo@9.8.7+65"), QStringLiteral("65"),
                           QStringLiteral("staging")};
    options.markerFolder = QString::fromLocal8Bit(argv[1]);
    senvo::CrashReporter reporter(network, options);
    senvo::startCrashReporting(reporter);

    const QByteArray mode = argv[2];
    if (mode == "qfatal")
        qFatal("Database closed under the dictation of anna.muster@klinik.example");
    if (mode == "throw")
        throw std::length_error("recording buffer overflow");
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
