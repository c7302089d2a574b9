#pragma once

#include <QByteArray>
#include <QFile>

namespace senvo::testing {

// This process's resident memory in KiB (VmRSS of /proc/self/status), or -1 where unknown.
inline long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace senvo::testing
