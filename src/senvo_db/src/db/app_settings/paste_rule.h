#pragma once

#include <QString>

#include <optional>

namespace senvo {

// How text reaches an application.
enum class PasteProfile {
    // Ctrl+V.
    standard,
    // Ctrl+Shift+V on X11; Windows consoles and Windows Terminal take Ctrl+V.
    terminal,
    // Typed key by key without the clipboard: remote desktops and virtual applications, whose
    // clipboard arrives late or never.
    typing,
};

// The profile's name in the stored settings and the log ("standard", "terminal", "typing").
QString name(PasteProfile profile);
// The profile of a stored name; none for a name this client does not know.
std::optional<PasteProfile> pasteProfileNamed(const QString& name);

// An application, by one of its names (a window class or a program file, any case), and the
// profile it gets.
struct PasteRule {
    QString applicationName;
    PasteProfile profile;

    bool operator==(const PasteRule&) const = default;
};

} // namespace senvo
