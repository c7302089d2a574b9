#include "scene_graph_backend.h"

#include "larko_utils/log/log.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define SENVO_HAS_XCB 1
#endif

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace senvo {

namespace {

#ifdef SENVO_HAS_XCB
// Whether the X server offers any of `names`, asked in one round trip.
template <std::size_t N>
bool serverHasAnyExtension(xcb_connection_t* connection, const std::array<const char*, N>& names) {
    std::array<xcb_query_extension_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] =
            xcb_query_extension(connection, std::uint16_t(std::strlen(names[i])), names[i]);
    bool found = false;
    for (const auto& cookie : cookies) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        found = found || (reply && reply->present);
        std::free(reply);
    }
    return found;
}
#endif

bool openGlIsSoftwareOnly() {
    // Read as Mesa reads it: a number other than 0, or "true" or "yes".
    const QString mesaSoftware = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE").toLower();
    if (mesaSoftware.toInt() != 0 || mesaSoftware == QLatin1String("true") ||
        mesaSoftware == QLatin1String("yes"))
        return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
#ifdef SENVO_HAS_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Mesa renders on a card only through DRI3 or DRI2; NVIDIA's driver brings its own GLX and
    // announces itself with its own extensions.
    return !serverHasAnyExtension(connection, std::array{"DRI3", "DRI2", "NV-GLX", "NV-CONTROL"});
#else
    return false;
#endif
}

} // namespace

void chooseSceneGraphBackend() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND") || !openGlIsSoftwareOnly())
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    larko::logLine(QStringLiteral(
        "OpenGL is rasterised in software here: drawing with Qt Quick's software renderer"));
}

} // namespace senvo
