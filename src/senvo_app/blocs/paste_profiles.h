#pragma once

#include "senvo_native_tools/native/native_models.h"

#include <QString>
#include <QStringList>

#include <vector>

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

QString name(PasteProfile profile);

// An application, by one of its names (a window class or a program file, any case), and the
// profile it gets.
struct PasteRule {
    QString applicationName;
    PasteProfile profile;
};

// The rules the client knows: terminals and remote desktop clients on X11 and Windows.
const std::vector<PasteRule>& builtInPasteRules();

// The profile of the first rule naming one of `applicationNames`; standard when none does.
PasteProfile profileFor(const QStringList& applicationNames, const std::vector<PasteRule>& rules);

// The way and the delays of a profile.
PasteOptions pasteOptionsOf(PasteProfile profile);

} // namespace senvo
