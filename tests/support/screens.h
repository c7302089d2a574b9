#pragma once

// What screen tests do to a window of their own: click an item the way Qt delivers a click,
// and keep a picture of the window for a person to judge.
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace senvo::testing {

// The centre of an item in its window's coordinates.
inline QPoint centreInWindow(const QQuickItem& item) {
    return item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
}

// A left click at the item's centre, handed to its window by Qt (no X server involved).
inline void clickCentre(const QQuickItem& item) {
    QTest::mouseClick(item.window(), Qt::LeftButton, {}, centreInWindow(item));
}

// Saves what the window shows as <folder>/<fileName>, making the folder when it is missing;
// false when the window cannot be drawn or the file not written.
inline bool saveScreenshot(QQuickWindow& window, const QString& folder, const QString& fileName) {
    const QImage image = window.grabWindow();
    return !image.isNull() && QDir().mkpath(folder) && image.save(QDir(folder).filePath(fileName));
}

} // namespace senvo::testing
