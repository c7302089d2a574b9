/*
 * Sets up the update checks at start-up and runs the ones a user asks for, turning the
 * UpdateChecker's exceptions into log lines and, for a user's check, an error toast. Both entry
 * points of the menu channel, handleMethodCall and checkForUpdates, go through checkOnce, whose
 * flag lets one manual check run at a time.
 */
#include "auto_updater.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"

#include <QPointer>

namespace senvo {

namespace {
constexpr std::chrono::seconds scheduledCheckInterval{3600};
}

[[nodiscard]] QCoro::Task<> initAutoUpdater(UpdateChecker& checker, const QString& feedUrl) {
    try {
        if (feedUrl.isEmpty()) {
            larko::logLine(QStringLiteral("Update checks are off: this build has no update feed"));
            co_return;
        }
        // Must come first: a check without a feed fails. If the address is refused, the exception
        // skips both the first check and the schedule.
        checker.setFeedUrl(QUrl(feedUrl, QUrl::StrictMode));
        checker.startBackgroundCheck();
        checker.setScheduledCheckInterval(scheduledCheckInterval);
    } catch (const std::exception& e) {
        larko::logLine(QStringLiteral("AutoUpdater initialization failed: ") +
                       QString::fromUtf8(e.what()));
    }
}

[[nodiscard]] QCoro::Task<> checkForUpdatesManually(UpdateChecker& checker) {
    try {
        co_await checker.checkForUpdates(UpdateCheckMode::interactive);
    } catch (const std::exception& e) {
        const auto message = QString::fromUtf8(e.what());
        larko::logLine(QStringLiteral("Manual update check failed: ") + message);
        // The user asked and waits for an answer: a silent failure would look like a hang.
        larko::ToastBuilder::showAutoCloseToast(QStringLiteral("Suche nach Updates fehlgeschlagen"),
                                                message, larko::ToastType::error);
    }
}

AutoUpdaterMenuChannel::AutoUpdaterMenuChannel(UpdateChecker& checker, QObject* parent)
    : QObject(parent)
    , checker_(checker) {}

QCoro::Task<> AutoUpdaterMenuChannel::handleMethodCall(const QString& method) {
    if (method == QLatin1String(checkForUpdatesMethod))
        co_await checkOnce();
}

void AutoUpdaterMenuChannel::checkForUpdates() {
    larko::runDetached(checkOnce(), QStringLiteral("manual update check"));
}

QCoro::Task<> AutoUpdaterMenuChannel::checkOnce() {
    if (checking_)
        co_return;
    checking_ = true;
    // The channel may be destroyed while the check is awaited; the pointer is then null and the
    // flag is left alone.
    QPointer<AutoUpdaterMenuChannel> self(this);
    co_await checkForUpdatesManually(checker_);
    if (self)
        checking_ = false;
}

} // namespace senvo
