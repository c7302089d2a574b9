/*
 * Checks the application object's type at run time before asking it for the clipboard.
 */
#include "utils/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace senvo {

void copyToSystemClipboard(const QString& text) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace senvo
