#pragma once

#include <QString>
#include <QStringList>

namespace senvo {

// Data files the client reads at run time (the licence list, documents that replace the
// built-in ones). In a build tree and on Windows they lie beside the binary; a package installs
// the binary to <prefix>/bin and the files to <prefix>/share/senvo. Both places are derived from
// the binary's own folder, so an unpacked or relocated installation finds its files too.
inline constexpr auto installedDataFolder = "share/senvo";

// The places a file of `relativePath` may be, in the order they are tried: beside the binary,
// then the installed data folder.
QStringList dataFileCandidates(const QString& binaryDir, const QString& relativePath);

// The first candidate that exists as a file; the first candidate when none does.
QString findDataFile(const QString& binaryDir, const QString& relativePath);

// The same for the running binary.
QString findDataFile(const QString& relativePath);

} // namespace senvo
