#pragma once

#include "app_loader.h"
#include "blocs/permission_bloc.h"

#include "larko_utils/bloc/bloc_definer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class DesktopWindowUtils;

// The platform pieces the app-wide root is built on; main supplies the real ones, tests theirs.
struct AppPlatform {
    DesktopWindowUtils& window;
};

// The app-wide composition root: lives for the whole process and owns, in this order, the
// controllers every app needs.
class AppCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildAppCore")
    Q_PROPERTY(QList<larko::BlocDefiner> blocDefiners READ blocDefiners CONSTANT)

public:
    explicit AppCore(AppPlatform platform);
    ~AppCore() override;

    larko::BlocDefiners blocDefiners() const;

    AppPlatform platform;
    // The current user's application-support folder, the root of all file stores.
    QString applicationSupportPath;
    // Until the backend client holds it, the session holder lives here.
    SessionHolder sessionHolder{std::nullopt};
    PermissionBloc permissionBloc;
};

// Builds the app-wide root in its fixed order (see the steps in the definition).
[[nodiscard]] QCoro::Task<std::unique_ptr<AppCore>> buildAppCore(AppPlatform platform);

// The current user's application-support folder (created if missing).
[[nodiscard]] QCoro::Task<QString> getIOSafeLibraryPath();

} // namespace senvo
