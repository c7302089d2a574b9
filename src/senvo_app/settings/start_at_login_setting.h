#pragma once

#include <QObject>
#include <qqmlintegration.h>

namespace senvo {

class StartAtLogin;

// The settings screen's face of starting with the user's session. The platform's record is the
// truth and nothing is stored besides it: `refresh` reads it again (the tile does whenever it is
// shown), and a change the platform refuses shows an error toast and leaves the switch showing
// what the platform now holds.
class StartAtLoginSetting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app-wide root")
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    static constexpr auto failureTitle = "Autostart konnte nicht geändert werden";

    explicit StartAtLoginSetting(StartAtLogin& platform, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setEnabled(bool on);

signals:
    void enabledChanged();

private:
    void show(bool enabled);

    StartAtLogin& platform_;
    bool enabled_ = false;
};

} // namespace senvo
