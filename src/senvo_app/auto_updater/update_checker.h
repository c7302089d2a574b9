#pragma once

#include "appcast.h"
#include "repeating_timer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace senvo {

// Background checks tell the user quietly (a toast, once per version and run); interactive
// checks, started by the user, always answer: up to date, or the update is offered.
enum class UpdateCheckMode { background, interactive };

// Checks the appcast feed for a newer release of this build. It never downloads or runs an
// update: offering one opens its download page in the browser.
class UpdateChecker {
public:
    struct Options {
        // Compared with the feed items' versions.
        QString currentVersion;
        // Shown to users ("up to date, version ...").
        QString displayVersion;
        UpdatePlatform platform;
        // A hanging feed gives up after this long.
        std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};

        // This build: version "<version>.<build number>", the four-part form of release versions.
        static Options fromBuild();
    };

    UpdateChecker(QNetworkAccessManager& network, std::unique_ptr<RepeatingTimer> timer,
                  Options options);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Throws std::invalid_argument for a URL that is not http(s).
    void setFeedUrl(const QUrl& url);
    QUrl feedUrl() const { return feedUrl_; }

    // Starts a background check every `interval`; zero stops the schedule.
    void setScheduledCheckInterval(std::chrono::seconds interval);

    // Fetches the feed and tells the user as the mode says. Returns the newer release, if any.
    // Throws on a failed request or a malformed feed.
    [[nodiscard]] QCoro::Task<std::optional<AppcastItem>> checkForUpdates(UpdateCheckMode mode);

    // Starts a background check without waiting; its failure is only logged. Skipped while one
    // is still running.
    void startBackgroundCheck();

private:
    [[nodiscard]] QCoro::Task<std::vector<AppcastItem>> fetchFeed();
    [[nodiscard]] QCoro::Task<> runBackgroundCheck();
    void announce(const AppcastItem& item);
    void offer(const AppcastItem& item);
    void sayUpToDate();

    QNetworkAccessManager& network_;
    std::unique_ptr<RepeatingTimer> timer_;
    Options options_;
    QUrl feedUrl_;
    bool backgroundCheckRunning_ = false;
    QString lastAnnouncedVersion_;
    std::vector<QPointer<QNetworkReply>> pendingReplies_;
    // Flows still suspended when the checker goes away must not touch it afterwards.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace senvo
