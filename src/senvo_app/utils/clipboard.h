#pragma once

#include <QString>

namespace senvo {

// Puts text on the system clipboard. Does nothing in a process without a GUI application (the
// signed-in core is also built in such processes).
void copyToSystemClipboard(const QString& text);

} // namespace senvo
