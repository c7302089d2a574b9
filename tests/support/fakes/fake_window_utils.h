/*
 * Replaces the window operations with appends to a list, so a test can read back what was
 * requested and in which order without a real window.
 */
#pragma once

#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QSizeF>
#include <QStringList>

// Records the window operations it is asked for, in order.
class FakeWindowUtils final : public senvo::DesktopWindowUtils {
public:
    QStringList calls;
    // Of the overrides only resize() appends here, so entry n belongs to the n-th "resize" in
    // `calls`, not the n-th call: initialize() then resize(320, 120) leaves two calls but one
    // size.
    QList<QSizeF> sizes;

    void initialize() override { calls << QStringLiteral("initialize"); }
    void resize(double width, double height) override {
        calls << QStringLiteral("resize");
        sizes << QSizeF(width, height);
    }
    void setWindowFloating(bool on) override {
        calls << (on ? QStringLiteral("floating on") : QStringLiteral("floating off"));
    }
    void setBrightness(larko::Brightness b) override {
        calls << (b == larko::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
    void enableWindowDrag() override { calls << QStringLiteral("drag"); }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void close() override { calls << QStringLiteral("close"); }
    void bringToFront() override { calls << QStringLiteral("bring to front"); }
};
