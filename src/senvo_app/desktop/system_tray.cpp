/*
 * Shows the loader's current app as a tray icon, a tooltip and a menu. The constructor builds the
 * menu and then calls followApp, which runs again when the loader's choice changes: it drops the
 * previous app's connections, takes the dictation and outbox of the signed-in core and connects
 * their signals. Those signals end in refresh, which works out the look anew from current values
 * instead of applying single changes. Menu actions run the other way, to the window, the dictation
 * or the update checker.
 */
#include "system_tray.h"

#include "app_loader.h"
#include "auto_updater/auto_updater.h"
#include "blocs/dictation_bloc.h"
#include "blocs/outbox_bloc.h"
#include "core/authenticated_core.h"

#include "larko_utils/log/log.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace senvo {

bool SystemTray::supported() {
    // The cast also gives null when no application object exists yet, so a call made too early
    // returns false.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    // On X11 Qt docks the icon when a tray host appears, so the icon is set up without one.
    return QSystemTrayIcon::isSystemTrayAvailable() ||
           QGuiApplication::platformName() == QLatin1String("xcb");
}

SystemTray::SystemTray(AppLoader& loader, DesktopWindowUtils& window,
                       AutoUpdaterMenuChannel* updates, QObject* parent)
    : QObject(parent)
    , loader_(loader)
    , window_(window)
    , updates_(updates)
    , menu_(std::make_unique<QMenu>())
    , icon_(std::make_unique<QSystemTrayIcon>()) {
    auto* show =
        menu_->addAction(QStringLiteral("Fenster anzeigen"), this, &SystemTray::showWindow);
    show->setObjectName(QStringLiteral("trayShowWindow"));
    // This entry and the next are kept as members because refresh changes them later; the others
    // stay as built.
    dictationAction_ =
        menu_->addAction(QStringLiteral("Diktat starten"), this, &SystemTray::toggleDictation);
    dictationAction_->setObjectName(QStringLiteral("trayDictation"));
    pasteLastAction_ = menu_->addAction(QStringLiteral("Letztes Diktat einfügen"), this,
                                        &SystemTray::pasteLastDictation);
    pasteLastAction_->setObjectName(QStringLiteral("trayPasteLastDictation"));
    auto* updatesAction =
        menu_->addAction(QStringLiteral("Nach Updates suchen"), this, &SystemTray::checkForUpdates);
    updatesAction->setObjectName(QStringLiteral("trayCheckForUpdates"));
    menu_->addSeparator();
    auto* quit = menu_->addAction(QStringLiteral("Beenden"), this, [] {
        larko::logLine(QStringLiteral("Quitting from the tray menu"));
        QCoreApplication::quit();
    });
    quit->setObjectName(QStringLiteral("trayQuit"));

    // The icon does not take ownership of the menu; menu_ keeps it.
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    showWindow();
            });
    connect(&loader_, &AppLoader::choiceChanged, this, &SystemTray::followApp);
    followApp();
    // Needed although followApp has just run: state_ starts as loading and refresh sets an icon
    // only on a change, so a client that is still loading would have none.
    icon_->setIcon(trayIcon(state_));
    icon_->show();
    larko::logLine(QSystemTrayIcon::isSystemTrayAvailable()
                       ? QStringLiteral("Tray icon shown")
                       : QStringLiteral("No tray yet: the tray icon appears when one starts"));
}

// Defined here because deleting the menu and the icon needs their complete types, which the header
// only declares.
SystemTray::~SystemTray() = default;

void SystemTray::followApp() {
    // Old connections go first, so that blocs outliving their app cannot refresh the tray or set a
    // late delivery for the next one.
    for (const auto& connection : appConnections_)
        disconnect(connection);
    appConnections_.clear();
    latestLateDelivery_.clear();
    // In the other choices both pointers become null, and refresh then hides the dictation
    // entries.
    AuthenticatedCore* core = loader_.choice() == AppLoader::Choice::Authenticated
                                  ? loader_.authenticatedCore()
                                  : nullptr;
    dictation_ = core ? core->dictation() : nullptr;
    outbox_ = core ? core->outbox() : nullptr;
    if (dictation_) {
        appConnections_.push_back(
            connect(dictation_.data(), &DictationBloc::statusChanged, this, &SystemTray::refresh));
        appConnections_.push_back(
            connect(dictation_.data(), &DictationBloc::isRecordingChanged, this, [this] {
                // The signal comes at the start and at the end of a recording. Only the start
                // clears the line, so a delivery that arrives while recording stays visible
                // afterwards.
                if (dictation_ && dictation_->isRecording())
                    latestLateDelivery_.clear();
                refresh();
            }));
    }
    if (outbox_) {
        appConnections_.push_back(
            connect(outbox_.data(), &OutboxBloc::pendingChanged, this, &SystemTray::refresh));
        appConnections_.push_back(connect(outbox_.data(), &OutboxBloc::lateTextStored, this,
                                          [this](const QString& title) {
                                              latestLateDelivery_ = title;
                                              refresh();
                                          }));
    }
    refresh();
}

void SystemTray::refresh() {
    auto app = loader_.choice();
    // The blocs can be destroyed before the choice changes. Without this step the missing
    // dictation would count as initial and the tray would show idle.
    if (app == AppLoader::Choice::Authenticated && !dictation_)
        app = AppLoader::Choice::Loading; // its root is already gone
    const auto status = dictation_ ? dictation_->status() : DictationRecordingStatus::initial;
    const TrayState state = trayStateFor(app, status);
    if (state != state_) {
        state_ = state;
        icon_->setIcon(trayIcon(state));
    }
    // Set on each refresh, unlike the icon: the waiting count and the late delivery can change
    // while the state stays the same.
    icon_->setToolTip(trayToolTip(state, dictation_ && outbox_ ? outbox_->waitingCount() : 0,
                                  dictation_ ? latestLateDelivery_ : QString()));
    dictationAction_->setVisible(dictation_ != nullptr);
    pasteLastAction_->setVisible(dictation_ != nullptr);
    dictationAction_->setText(dictation_ && dictation_->isRecording()
                                  ? QStringLiteral("Diktat beenden")
                                  : QStringLiteral("Diktat starten"));
}

void SystemTray::showWindow() {
    window_.bringToFront();
}

void SystemTray::toggleDictation() {
    if (dictation_)
        dictation_->toggleRecording();
}

void SystemTray::pasteLastDictation() {
    if (dictation_)
        dictation_->pasteLastDictation();
}

void SystemTray::checkForUpdates() {
    // The answer is a toast in the window: the window must be in sight for it.
    window_.bringToFront();
    // Null when none was given or once the checker has been destroyed.
    if (updates_)
        updates_->checkForUpdates();
    else
        larko::logLine(QStringLiteral("No update checker in this client"));
}

} // namespace senvo
