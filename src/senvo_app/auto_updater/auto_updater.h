#pragma once

#include "update_checker.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace senvo {

// Start-up of update checks: sets the feed (an empty URL turns checks off, with a log line),
// starts a background check without waiting for it, and checks again every hour. Never fails
// and never waits for the network.
[[nodiscard]] QCoro::Task<> initAutoUpdater(UpdateChecker& checker, const QString& feedUrl);

// A check the user asked for: says "up to date" or offers the update. Never fails; a failure is
// logged and shown.
[[nodiscard]] QCoro::Task<> checkForUpdatesManually(UpdateChecker& checker);

// The "auto_updater_menu" channel a host calls to check for updates from its own menu. On Linux
// there is no such host: the tray and the settings call `checkForUpdates()` directly.
class AutoUpdaterMenuChannel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the start-up")

public:
    static constexpr auto name = "auto_updater_menu";
    static constexpr auto checkForUpdatesMethod = "checkForUpdates";

    explicit AutoUpdaterMenuChannel(UpdateChecker& checker, QObject* parent = nullptr);

    // Answers "checkForUpdates" once the manual check has finished; other methods do nothing.
    // A request while a manual check is running is answered at once: the running check answers
    // the user, a second one would only open the download page twice.
    [[nodiscard]] QCoro::Task<> handleMethodCall(const QString& method);

    // The same action for callers that do not wait (menus, views).
    Q_INVOKABLE void checkForUpdates();

private:
    [[nodiscard]] QCoro::Task<> checkOnce();

    UpdateChecker& checker_;
    bool checking_ = false;
};

} // namespace senvo
