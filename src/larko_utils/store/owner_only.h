#pragma once

#include <QString>

namespace larko {

// Files holding the user's dictations must not be readable by other accounts of a shared
// machine, whose home folders are often traversable: they are created for their owner only
// (0600, folders 0700) whatever the process umask, and loose ones found later are tightened.
// On Windows the profile folders are already private and these only create.
namespace OwnerOnly {

// Creates the folder with owner-only access, its missing parents included (the parents as
// usual), or tightens the existing one. Throws when it cannot be created; failing to tighten
// an existing one (a file system without modes) only writes a log line.
void createFolder(const QString& path);

// Creates an empty file with owner-only access when there is none, or tightens the existing
// one. Throws when it cannot be created; failing to tighten only writes a log line.
void createFile(const QString& path);

// Tightens an existing file or folder of this user; a missing one, a link, a device or
// another account's file is left alone. Never throws.
void tighten(const QString& path);

} // namespace OwnerOnly

} // namespace larko
