#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>
#include <vector>

class QMimeData;

namespace senvo {

// One format of the clipboard as its owner served it: the X target name and the bytes.
struct ClipboardFormat {
    QByteArray target;
    QByteArray data;
};

// The clipboard content at one moment. `owned` is false when nobody owned the clipboard.
struct ClipboardSnapshot {
    bool owned = false;
    std::vector<ClipboardFormat> formats;
};

// Reads every real format of the CLIPBOARD selection over its own X connection (blocking: call
// it off the UI thread). The X meta targets are left out. An owner that does not answer within
// `budget` makes the read fail with nullopt: a frozen owner must not stall the paste.
std::optional<ClipboardSnapshot> readX11Clipboard(std::chrono::milliseconds budget);

// The snapshot as Qt clipboard content, in the names Qt's X clipboard serves them under.
QMimeData* toMimeData(const ClipboardSnapshot& snapshot);

} // namespace senvo
