/*
 * Creates files and folders with owner-only permissions in the creating system call itself, so
 * there is no moment at which a new entry is more open. Entries that already exist go through
 * tighten, which inspects them and changes their mode only if it differs. Creation errors throw,
 * while a failed chmod is only logged. On Windows tighten does nothing.
 */
#include "owner_only.h"

#include "larko_utils/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace larko::OwnerOnly {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

#ifndef _WIN32
// Reads errno, so it has to be called before another system call can overwrite the failing one's
// value.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
#endif

} // namespace

void tighten(const QString& path) {
#ifdef _WIN32
    Q_UNUSED(path);
#else
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Only plain files and folders of this user: a link would lead chmod elsewhere, and a
    // device or another account's file is not ours to change.
    if (::lstat(native.constData(), &info) != 0 ||
        !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) || info.st_uid != ::geteuid())
        return;
    const mode_t wanted = S_ISDIR(info.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
    // The mask takes in the set-id and sticky bits too: a folder with mode 02700 does not count as
    // 0700 and still gets the chmod.
    if ((info.st_mode & 07777) == wanted)
        return;
    if (::chmod(native.constData(), wanted) != 0)
        logLine(QStringLiteral("Cannot restrict %1 to its owner: %2").arg(path, systemReason()));
#endif
}

void createFolder(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        fail(QStringLiteral("Cannot create folder"), parent,
             QStringLiteral("permission denied or invalid path"));
#ifdef _WIN32
    if (!QDir().mkpath(path))
#else
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
#endif
        fail(QStringLiteral("Cannot create folder"), path,
             QStringLiteral("permission denied or invalid path"));
    // EEXIST was let through above whatever the existing entry is, so a plain file of that name is
    // caught here. A link to a folder passes, and tighten then leaves it alone.
    if (!QFileInfo(path).isDir())
        fail(QStringLiteral("Cannot create folder"), path,
             QStringLiteral("a file of that name exists"));
    tighten(path);
}

void createFile(const QString& path) {
#ifdef _WIN32
    QFile file(path);
    // NewOnly makes the open fail instead of truncating a file that appears after the exists
    // check.
    if (!QFileInfo::exists(path) && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("Cannot create"), path, file.errorString());
#else
    // O_EXCL joins the existence test and the creation in one step, so a file that is already
    // there is neither opened nor truncated.
    const int file = ::open(QFile::encodeName(path).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file >= 0) {
        ::close(file);
        return;
    }
    if (errno != EEXIST)
        fail(QStringLiteral("Cannot create"), path, systemReason());
    tighten(path);
#endif
}

} // namespace larko::OwnerOnly
