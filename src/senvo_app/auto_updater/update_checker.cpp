/*
 * Fetches the update feed, compares its newest applicable item with the running version and
 * reports by toast, log or browser. checkForUpdates serves both modes: fetchFeed awaits the
 * request and parses the reply, then announce, offer or sayUpToDate reports. startBackgroundCheck
 * wraps the same path for start-up and the timer. A coroutine here copies the shared alive_
 * pointer before it suspends and looks at that copy before it touches a member again, because the
 * destructor may have run in between. The feed URL must be set before a check.
 */
#include "update_checker.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "larko_utils/utils/routing.h"
#include "senvo_build_config.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>

namespace senvo {

namespace {

bool isWebUrl(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"https" || url.scheme() == u"http");
}

// The feed is outside input: only web addresses go to the system's URL handler, never a file or
// another scheme that could start something on this machine.
QUrl downloadUrlOf(const AppcastItem& item) {
    return isWebUrl(item.downloadPageUrl) ? item.downloadPageUrl
           : isWebUrl(item.enclosureUrl)  ? item.enclosureUrl
                                          : QUrl();
}

// Qt forbids deleting a reply inside a slot of its finished signal, and the coroutine may be
// resumed from there, so deletion waits for the event loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

UpdateChecker::Options UpdateChecker::Options::fromBuild() {
    const auto version = QString::fromUtf8(build::version);
    const auto buildNumber = QString::fromUtf8(build::buildNumber);
    return {version + u'.' + buildNumber, QStringLiteral("%1 (%2)").arg(version, buildNumber),
            UpdatePlatform::current()};
}

UpdateChecker::UpdateChecker(QNetworkAccessManager& network, std::unique_ptr<RepeatingTimer> timer,
                             Options options)
    : network_(network)
    , timer_(std::move(timer))
    , options_(std::move(options)) {}

// The flag is cleared before the aborts, because abort() emits finished and may resume fetchFeed
// while this loop runs. Seeing the flag, fetchFeed leaves before it erases from pendingReplies_,
// which would invalidate the iteration.
UpdateChecker::~UpdateChecker() {
    *alive_ = false;
    timer_->stop();
    for (const auto& reply : pendingReplies_)
        if (reply)
            reply->abort();
}

void UpdateChecker::setFeedUrl(const QUrl& url) {
    if (!isWebUrl(url))
        throw std::invalid_argument("Update feed URL must be an http or https URL");
    feedUrl_ = url;
}

void UpdateChecker::setScheduledCheckInterval(std::chrono::seconds interval) {
    if (interval <= std::chrono::seconds::zero()) {
        timer_->stop();
        return;
    }
    // The first timed check comes one full interval after this call. The callback captures this,
    // so the timer must be stopped before the checker is gone.
    timer_->start(interval, [this] { startBackgroundCheck(); });
}

QCoro::Task<std::optional<AppcastItem>> UpdateChecker::checkForUpdates(UpdateCheckMode mode) {
    const auto alive = alive_;
    const auto items = co_await fetchFeed();
    if (!*alive)
        co_return std::nullopt;
    auto newest = newestApplicableItem(items, options_.platform);
    if (newest && compareVersions(newest->version, options_.currentVersion) <= 0)
        newest.reset();
    // Thrown before either mode reports, so nobody is told of an update that cannot be opened.
    if (newest && downloadUrlOf(*newest).isEmpty())
        throw std::runtime_error("Update " + newest->version.toStdString() +
                                 " has no web address to download from");

    if (mode == UpdateCheckMode::interactive) {
        if (newest)
            offer(*newest);
        else
            sayUpToDate();
    } else if (newest) {
        announce(*newest);
    } else {
        larko::logLine(
            QStringLiteral("Update check: version %1 is up to date").arg(options_.currentVersion));
    }
    co_return newest;
}

void UpdateChecker::startBackgroundCheck() {
    if (backgroundCheckRunning_)
        return;
    // Set before the start: without a feed, for instance, the run can end and clear the flag
    // within the next statement. Setting it afterwards would then block later background checks.
    backgroundCheckRunning_ = true;
    larko::runDetached(runBackgroundCheck(), QStringLiteral("background update check"));
}

QCoro::Task<> UpdateChecker::runBackgroundCheck() {
    const auto alive = alive_;
    try {
        co_await checkForUpdates(UpdateCheckMode::background);
    } catch (const std::exception& e) {
        // An offline machine or a broken feed is no crash: the next hourly check tries again.
        larko::logLine(QStringLiteral("Background update check failed: ") +
                       QString::fromUtf8(e.what()));
    }
    // Reached after a caught failure too, so a failed check does not block the next one.
    if (*alive)
        backgroundCheckRunning_ = false;
}

QCoro::Task<std::vector<AppcastItem>> UpdateChecker::fetchFeed() {
    if (feedUrl_.isEmpty())
        throw std::runtime_error("No update feed is set");
    QNetworkRequest request(feedUrl_);
    // Limits the time without any data arriving, not the whole transfer. The reply then ends with
    // an error, which is thrown below.
    request.setTransferTimeout(static_cast<int>(options_.requestTimeout.count()));
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Senvo/%1").arg(options_.currentVersion));

    const auto alive = alive_;
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network_.get(request));
    // Registered before the wait, so that the destructor can find and abort the request.
    pendingReplies_.emplace_back(reply.get());
    co_await reply.get();
    if (!*alive)
        throw std::runtime_error("Update checker was shut down");
    // Also drops entries whose reply no longer exists.
    std::erase_if(pendingReplies_,
                  [&](const auto& pending) { return !pending || pending == reply.get(); });

    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error("Update feed request failed: " +
                                 reply->errorString().toStdString());
    // A reply without a status gives 0 and is refused like any code other than 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw std::runtime_error("Update feed answered with status " + std::to_string(status));
    co_return parseAppcast(reply->readAll());
}

void UpdateChecker::announce(const AppcastItem& item) {
    larko::logLine(QStringLiteral("Update available: version %1").arg(item.displayVersion()));
    // Hourly checks find the same release again; the user hears of each version once per run.
    if (item.version == lastAnnouncedVersion_)
        return;
    // Keyed on the comparable version, so two builds that share a short version are announced
    // separately.
    lastAnnouncedVersion_ = item.version;
    larko::ToastBuilder::showSimpleToast(QStringLiteral("Update verfügbar"),
                                         QStringLiteral("Senvo %1 kann heruntergeladen werden: "
                                                        "Einstellungen → Nach Updates suchen.")
                                             .arg(item.displayVersion()),
                                         larko::ToastType::info);
}

// checkForUpdates has already refused items without a web address, so the target is not empty
// here. A browser that does not open becomes an exception, which the manual check shows as an
// error.
void UpdateChecker::offer(const AppcastItem& item) {
    const QUrl target = downloadUrlOf(item);
    larko::logLine(QStringLiteral("Offering update to version %1").arg(item.displayVersion()));
    larko::ToastBuilder::showAutoCloseToast(
        QStringLiteral("Update auf Senvo %1 verfügbar").arg(item.displayVersion()),
        QStringLiteral("Die Download-Seite wird im Browser geöffnet."), larko::ToastType::info);
    if (!larko::Routing::launchUrl(target.toString()))
        throw std::runtime_error("The browser could not be opened for the update's download page");
}

void UpdateChecker::sayUpToDate() {
    larko::logLine(
        QStringLiteral("Update check: version %1 is up to date").arg(options_.currentVersion));
    larko::ToastBuilder::showAutoCloseToast(
        QStringLiteral("Senvo ist auf dem neuesten Stand"),
        QStringLiteral("Version %1").arg(options_.displayVersion), larko::ToastType::success);
}

} // namespace senvo
