/*
 * Sends crash events over HTTP and connects the sources of such events to the sender.
 * startCrashReporting installs the marker writer and the uncaught-error handler, then starts
 * sending the markers of earlier runs. Errors of this run and stored markers both end in send,
 * whose outcome decides whether a marker file is deleted. The coroutines can outlast the reporter,
 * so they hold a copy of the shared alive_ flag and check it after waiting, before they touch a
 * member.
 */
#include "crash_reporting.h"

#include "crash_marker.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_build_config.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUuid>

namespace senvo {

namespace {

// The awaiting coroutine may be resumed from within a signal of the reply, so the reply is deleted
// later from the event loop and not in the middle of its own signal.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QString describeError(std::exception_ptr error) {
    return larko::UncaughtErrors::describe(error);
}

} // namespace

CrashReportingOptions CrashReportingOptions::fromBuild() {
    const auto version = QString::fromUtf8(build::version);
    const auto buildNumber = QString::fromUtf8(build::buildNumber);
    CrashReportingOptions options;
    options.dsn = QString::fromUtf8(build::crashReportDsn);
    options.releaseInfo = {QStringLiteral("senvo@%1+%2").arg(version, buildNumber), buildNumber,
                           QStringLiteral("production")};
    options.markerFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
            .filePath(QStringLiteral("crash_reports"));
    return options;
}

CrashReporter::CrashReporter(QNetworkAccessManager& network, CrashReportingOptions options,
                             QObject* parent)
    : QObject(parent)
    , network_(network)
    , options_(std::move(options)) {
    if (options_.dsn.isEmpty())
        return;
    // A DSN that does not parse leaves dsn_ empty, the same state as no DSN at all; isEnabled and
    // the sending methods look only at that.
    try {
        dsn_ = CrashReportDsn::parse(options_.dsn);
    } catch (const std::exception& e) {
        larko::logLine(QStringLiteral("Crash reporting is off: ") + QString::fromUtf8(e.what()));
    }
}

// The flag must fall before the replies are aborted: abort finishes a reply and can resume its
// send at once. Seeing false, send returns before it would erase from pendingReplies_, which is
// being iterated here.
CrashReporter::~CrashReporter() {
    *alive_ = false;
    for (const auto& reply : pendingReplies_)
        if (reply)
            reply->abort();
}

void CrashReporter::captureUncaughtError(const QString& origin, std::exception_ptr error) {
    if (!dsn_)
        return;
    // The event is built on the calling thread; only the finished event is handed to the
    // reporter's thread. When the caller is already on that thread, invokeMethod runs the lambda
    // directly.
    CrashEvent event = eventForUncaughtError(origin, error, options_.releaseInfo);
    // Failures may be reported from worker threads; the network manager lives on this thread.
    QMetaObject::invokeMethod(this, [this, event = std::move(event)]() mutable {
        // The reporter and the event are passed as parameters because a coroutine keeps its
        // parameters in its own frame. Captures would live in the temporary lambda, which is gone
        // when this statement ends.
        larko::runDetached(
            [](CrashReporter* self, CrashEvent e) -> QCoro::Task<> {
                co_await self->send(std::move(e));
            }(this, std::move(event)),
            QStringLiteral("crash report"));
    });
}

QCoro::Task<> CrashReporter::sendPendingCrashMarkers() {
    if (!dsn_)
        co_return;
    // Copied into the coroutine frame, so the flag can still be read when the reporter was
    // destroyed during the wait.
    const auto alive = alive_;
    for (auto& marker : CrashMarkers::pending(options_.markerFolder)) {
        larko::logLine(QStringLiteral("Sending the crash report of an earlier run"));
        // Markers go out one after another. Delivered and refused both lead to the removal of the
        // file; a failed one does not hold up those behind it.
        const Outcome outcome = co_await send(std::move(marker.event));
        if (!*alive)
            co_return;
        if (outcome == Outcome::failed)
            continue; // offline: the marker waits for the next start
        QFile::remove(marker.path);
    }
}

QCoro::Task<CrashReporter::Outcome> CrashReporter::send(CrashEvent event) {
    if (!dsn_)
        co_return Outcome::failed;
    const QString eventId = QUuid::createUuid().toString(QUuid::Id128);
    QByteArray envelope;
    try {
        envelope = crashEnvelope(event, eventId, QDateTime::currentDateTimeUtc());
    } catch (const std::exception& e) {
        larko::logLine(QStringLiteral("Crash report not built: ") + QString::fromUtf8(e.what()));
        // Counts as refused and not as failed: a stored marker that cannot be turned into an
        // envelope is then removed instead of being tried again at each start.
        co_return Outcome::refused;
    }

    QNetworkRequest request(dsn_->envelopeUrl);
    request.setTransferTimeout(static_cast<int>(options_.sendTimeout.count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-sentry-envelope"));
    request.setRawHeader(
        "X-Sentry-Auth",
        QStringLiteral("Sentry sentry_version=7, sentry_client=senvo-crash-reports/%1, "
                       "sentry_key=%2")
            .arg(QString::fromUtf8(build::version), dsn_->publicKey)
            .toUtf8());

    const auto alive = alive_;
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network_.post(request, envelope));
    // Registered before the wait, so the destructor can abort a request that is still under way.
    pendingReplies_.emplace_back(reply.get());
    co_await reply.get();
    if (!*alive)
        co_return Outcome::failed;
    std::erase_if(pendingReplies_,
                  [&](const auto& pending) { return !pending || pending == reply.get(); });

    // Without an HTTP response, as after a timeout or when offline, the attribute is empty and
    // status becomes 0, which ends in failed with the reply's error text. So 404 is refused, while
    // 429 and 503 are failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300)
        co_return Outcome::delivered;
    // A refusal (bad event, unknown project) will not change by sending again; a rate limit or a
    // server fault might.
    if (status >= 400 && status < 500 && status != 429) {
        larko::logLine(QStringLiteral("Crash report refused with status %1").arg(status));
        co_return Outcome::refused;
    }
    larko::logLine(QStringLiteral("Crash report not sent: ") +
                   (status ? QStringLiteral("status %1").arg(status) : reply->errorString()));
    co_return Outcome::failed;
}

void startCrashReporting(CrashReporter& reporter) {
    if (!reporter.isEnabled()) {
        // An invalid DSN was already named when the reporter was built.
        if (reporter.options().dsn.isEmpty())
            larko::logLine(
                QStringLiteral("Crash reporting is off: this build has no crash-report DSN"));
        return;
    }
    const auto& options = reporter.options();
    CrashMarkers::install(options.markerFolder, options.releaseInfo);

    // The handler is global and can be called after the reporter is gone; the QPointer is null
    // then and the error is only logged.
    QPointer<CrashReporter> target(&reporter);
    larko::UncaughtErrors::setHandler([target](const QString& origin, std::exception_ptr error) {
        larko::logLine(
            QStringLiteral("Uncaught error in %1: %2").arg(origin, describeError(error)));
        if (target)
            target->captureUncaughtError(origin, error);
    });
    // destroyed is emitted from the QObject destructor, when the CrashReporter part no longer
    // exists, so the lambda captures nothing of it.
    QObject::connect(&reporter, &QObject::destroyed, [] {
        larko::UncaughtErrors::setHandler({});
        CrashMarkers::uninstall();
    });

    larko::runDetached(reporter.sendPendingCrashMarkers(), QStringLiteral("sending crash markers"));
}

} // namespace senvo
