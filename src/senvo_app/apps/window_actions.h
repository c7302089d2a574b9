#pragma once

#include <QObject>
#include <qqmlintegration.h>

namespace senvo {

class DesktopWindowUtils;

// The window operations the views start: the header's minimise and close buttons, and a drag
// on the header or the home page. They act on the client's own window.
class WindowActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app-wide root")

public:
    explicit WindowActions(DesktopWindowUtils& window, QObject* parent = nullptr);

    Q_INVOKABLE void minimize();
    Q_INVOKABLE void close();
    // Called while the pointer's button is held: the window follows the pointer until release.
    Q_INVOKABLE void startDrag();

private:
    DesktopWindowUtils& window_;
};

} // namespace senvo
