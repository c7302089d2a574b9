#pragma once

#include "tray_state.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace senvo {

class AppLoader;
class AutoUpdaterMenuChannel;
class DesktopWindowUtils;
class DictationBloc;
class OutboxBloc;

// The client's icon in the desktop's tray: the dictation's state as icon and tooltip (with the
// dictations waiting in the outbox and the latest one sent from there), and a menu
// to show the window, start or stop a dictation (as the record button does), check for updates
// and quit. A click on the icon shows the window. The dictation entry exists only in the
// signed-in app.
//
// The icon is Qt's: a StatusNotifier item where the session has a host for one, otherwise an
// XEmbed icon on X11, which Qt docks as soon as a tray host turns up, also one started after the
// client. Where neither exists the client runs as before.
class SystemTray : public QObject {
    Q_OBJECT

public:
    // Whether this process can show a tray icon: the icon and its menu need a QApplication, and
    // a platform with a tray now or (X11) possibly later.
    static bool supported();

    // `updates` may be null (no update checker). The loader, the window operations and the
    // update checker must outlive the tray.
    SystemTray(AppLoader& loader, DesktopWindowUtils& window, AutoUpdaterMenuChannel* updates,
               QObject* parent = nullptr);
    ~SystemTray() override;

    TrayState state() const { return state_; }
    QSystemTrayIcon& icon() const { return *icon_; }
    QMenu& menu() const { return *menu_; }

private:
    void followApp();
    void refresh();
    void showWindow();
    void toggleDictation();
    void pasteLastDictation();
    void checkForUpdates();

    AppLoader& loader_;
    DesktopWindowUtils& window_;
    QPointer<AutoUpdaterMenuChannel> updates_;
    std::unique_ptr<QMenu> menu_;
    // Declared after the menu it shows, so it goes first.
    std::unique_ptr<QSystemTrayIcon> icon_;
    QAction* dictationAction_ = nullptr;
    QAction* pasteLastAction_ = nullptr;
    // The signed-in app's dictation; null in the other apps and once its root is gone.
    QPointer<DictationBloc> dictation_;
    QPointer<OutboxBloc> outbox_;
    // What follows the signed-in app's blocs; dropped with that app.
    std::vector<QMetaObject::Connection> appConnections_;
    // "Diktat von HH:mm übertragen" until the next dictation starts.
    QString latestLateDelivery_;
    TrayState state_ = TrayState::loading;
};

} // namespace senvo
