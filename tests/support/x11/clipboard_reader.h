#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

namespace senvo::testing {

// The X11 clipboard's text as another application reads it (xclip). The event loop keeps
// running meanwhile: when this process owns the clipboard it must answer the request itself.
inline QString clipboardOfAnotherProcess() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!QTest::qWaitFor([&xclip] { return xclip.state() == QProcess::NotRunning; }, 5000)) {
        xclip.kill();
        xclip.waitForFinished();
        return QStringLiteral("<xclip did not answer>");
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace senvo::testing
