#include "secure_store_warm_up.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>

#include <dlfcn.h>
#endif

namespace senvo {

namespace {

#if defined(Q_OS_LINUX)
// The few entry points used, looked up at run time: the store's library opens the keyring
// library itself on first use, and linking it here would load it on the UI thread at start.
using GetServiceSync = void* (*)(int flags, void* cancellable, void** error);
using Unref = void (*)(void* object);
using FreeError = void (*)(void* error);
constexpr int openSession = 1 << 1; // SECRET_SERVICE_OPEN_SESSION

void warmUp() {
    // The Qt side of the bus, which the store's library uses to look for other keyrings.
    (void)QDBusConnection::sessionBus().isConnected();
    // Kept loaded for the process: the store's library opens the same file later.
    void* library = dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    const auto getService =
        reinterpret_cast<GetServiceSync>(dlsym(library, "secret_service_get_sync"));
    const auto unref = reinterpret_cast<Unref>(dlsym(library, "g_object_unref"));
    const auto freeError = reinterpret_cast<FreeError>(dlsym(library, "g_error_free"));
    if (!getService || !unref || !freeError)
        return;
    // The library keeps the service it makes as the one every later call shares.
    void* error = nullptr;
    if (void* service = getService(openSession, nullptr, &error))
        unref(service);
    if (error)
        freeError(error); // the store reports the same failure when it is asked
}
#endif

} // namespace

// Elsewhere the store's first question finds nothing to set up: no thread is started.
SecureStoreWarmUp::SecureStoreWarmUp() {
#if defined(Q_OS_LINUX)
    thread_ = std::thread(warmUp);
#endif
}

SecureStoreWarmUp::~SecureStoreWarmUp() {
    if (thread_.joinable())
        thread_.join();
}

} // namespace senvo
