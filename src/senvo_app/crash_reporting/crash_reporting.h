#pragma once

#include "crash_event.h"
#include "crash_report_dsn.h"

#include "larko_utils/async/uncaught_errors.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace senvo {

struct CrashReportingOptions {
    // Empty: crash reporting is off.
    QString dsn;
    CrashReleaseInfo releaseInfo;
    // Where crash markers wait for the next start.
    QString markerFolder;
    // A report that is not through after this long is given up.
    std::chrono::milliseconds sendTimeout{std::chrono::seconds(10)};

    // This build's DSN and release; markers under the application's local data folder (call
    // after the application object has its name).
    static CrashReportingOptions fromBuild();
};

// Sends error reports to the endpoint the DSN names. Sending runs on the network manager's
// event loop and never blocks; a report that fails is logged and dropped, except crash markers,
// which stay for the next start until the endpoint has taken or refused them.
class CrashReporter : public QObject {
    Q_OBJECT

public:
    // An invalid DSN turns reporting off with a log line; it does not fail start-up.
    CrashReporter(QNetworkAccessManager& network, CrashReportingOptions options,
                  QObject* parent = nullptr);
    ~CrashReporter() override;

    bool isEnabled() const { return dsn_.has_value(); }
    const CrashReportingOptions& options() const { return options_; }

    // Reports an error of this run without waiting. Safe to call from any thread.
    void captureUncaughtError(const QString& origin, std::exception_ptr error);

    // Sends the markers earlier runs left behind; each is removed once the endpoint has taken or
    // refused it.
    [[nodiscard]] QCoro::Task<> sendPendingCrashMarkers();

    enum class Outcome { delivered, refused, failed };
    // Sends one event and says how it went; never throws.
    [[nodiscard]] QCoro::Task<Outcome> send(CrashEvent event);

private:
    QNetworkAccessManager& network_;
    CrashReportingOptions options_;
    std::optional<CrashReportDsn> dsn_;
    std::vector<QPointer<QNetworkReply>> pendingReplies_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Start-up: with a DSN, every error reaching the uncaught-error handler is logged as before and
// reported, fatal crashes leave a marker, and the markers of earlier runs are sent. Without a
// DSN nothing changes. Call once, after the log message handler is installed and before the
// view tree starts; the reporter must outlive the event loop.
void startCrashReporting(CrashReporter& reporter);

} // namespace senvo
