#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

namespace senvo::testing {

// The X11 clipboard's text (or the given target: "TARGETS" lists the formats) as another
// application reads it (xclip). The event loop keeps running meanwhile: when this process owns
// the clipboard it must answer the request itself.
inline QString clipboardOfAnotherProcess(const QString& target = {}) {
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("-selection"),
                          QStringLiteral("clipboard")};
    if (!target.isEmpty())
        arguments << QStringLiteral("-t") << target;
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), arguments);
    if (!QTest::qWaitFor([&xclip] { return xclip.state() == QProcess::NotRunning; }, 5000)) {
        xclip.kill();
        xclip.waitForFinished();
        return QStringLiteral("<xclip did not answer>");
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace senvo::testing
