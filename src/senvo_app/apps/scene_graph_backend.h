#pragma once

namespace senvo {

// Chooses how the client's windows are drawn, before the first window exists: where OpenGL would
// only be rasterised in software, Qt Quick's own software renderer, which draws these screens
// with a fraction of the time and memory (no shader compiler at start-up, no GPU emulation);
// everywhere else Qt's default. Software-only means an X server that offers no direct rendering
// to a graphics card (neither DRI3 nor DRI2, nor NVIDIA's driver), as on Xvfb, most VNC and
// remote-desktop servers, or a virtual machine without a graphics device; or Mesa told to
// rasterise in software. Only X11 is judged. A renderer chosen through Qt's own variables
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left as it is.
void chooseSceneGraphBackend();

} // namespace senvo
