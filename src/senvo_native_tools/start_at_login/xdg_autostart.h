#pragma once

#include "start_at_login.h"

#include <QString>

namespace senvo {

// Start at login on desktops that follow the XDG autostart rules: an entry
// "<entryName>.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is
// unset or not an absolute path) whose Exec line starts `executable`. Off means no entry; an
// entry the user switched off there (Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false)
// counts as off, and switching on replaces it with the client's own.
class XdgAutostart final : public StartAtLogin {
public:
    XdgAutostart(QString executable, QString entryName);

    bool isEnabled() const override;
    void setEnabled(bool on) override;

    // The autostart folder of the current environment.
    static QString autostartFolder();
    QString entryPath() const;

    // `program` as the first argument of an Exec line: quoted and escaped as the Desktop Entry
    // rules ask, so no space, quote, `$` or `%` in the path changes what is started. Throws for a
    // path with control characters, which no Exec line can carry safely.
    static QString execArgument(const QString& program);

private:
    QString executable_;
    QString entryName_;
};

} // namespace senvo
