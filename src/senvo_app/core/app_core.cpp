#include "core/app_core.h"

#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QDir>
#include <QStandardPaths>

namespace senvo {

AppCore::AppCore(AppPlatform p) : platform(std::move(p)) {}
AppCore::~AppCore() = default;

larko::BlocDefiners AppCore::blocDefiners() const {
    return {larko::BlocDefiner::of(const_cast<PermissionBloc*>(&permissionBloc))};
}

QCoro::Task<QString> getIOSafeLibraryPath() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        throw std::runtime_error("The system reports no application-support folder");
    if (!QDir().mkpath(path))
        throw std::runtime_error("Cannot create the application-support folder " + path.toStdString());
    co_return path;
}

QCoro::Task<std::unique_ptr<AppCore>> buildAppCore(AppPlatform platform) {
    auto core = std::make_unique<AppCore>(std::move(platform));

    // Restoring the stored session gives the holder its first value before any view exists;
    // until the backend client keeps sessions there is none to restore.
    core->sessionHolder.add(larko::SelectedValue<std::optional<AuthSession>>{std::nullopt});

    // Without settings the window floats; a settings subscription takes over once settings exist.
    core->platform.window.setWindowFloating(true);

    core->applicationSupportPath = co_await getIOSafeLibraryPath();
    co_return core;
}

} // namespace senvo
