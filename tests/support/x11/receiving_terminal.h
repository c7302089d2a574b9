#pragma once

// Qt first: Xlib's macros break Qt headers included after them.
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>

namespace senvo::testing {

// xterm running a program that writes exactly what reaches it to a file, with the Ctrl+Shift+V
// binding that GNOME Terminal, Konsole and others have built in (Ctrl+V arrives there as the
// character ^V). UTF-8, no echo, no line buffering.
class ReceivingTerminal {
public:
    ReceivingTerminal() {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("xterm"),
                       {"-u8", "-xrm",
                        "XTerm*VT100.translations: #override Ctrl Shift <Key>V: "
                        "insert-selection(CLIPBOARD)",
                        "-e", "sh", "-c",
                        QStringLiteral("echo $WINDOWID > %1; stty -icanon -echo; exec cat > %2")
                            .arg(windowFile(), receivedFile())});
    }
    ~ReceivingTerminal() {
        process_.kill();
        process_.waitForFinished();
    }
    ReceivingTerminal(const ReceivingTerminal&) = delete;
    ReceivingTerminal& operator=(const ReceivingTerminal&) = delete;

    // Waits (10 s at most) until the terminal has shown its text window and gives it the input
    // focus through `display`; false when it never came.
    bool focus(Display* display) {
        const QDeadlineTimer deadline(10000);
        while (QFileInfo(windowFile()).size() == 0) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        QFile file(windowFile());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        window_ = file.readAll().trimmed().toULong();
        QThread::msleep(300); // mapped
        XSetInputFocus(display, window_, RevertToParent, CurrentTime);
        XSync(display, False);
        return window_ != 0;
    }

    // What the program in the terminal has received so far.
    QByteArray received() const {
        QFile file(receivedFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString windowFile() const { return dir_.filePath(QStringLiteral("window")); }
    QString receivedFile() const { return dir_.filePath(QStringLiteral("received")); }

    QTemporaryDir dir_;
    QProcess process_;
    ::Window window_ = 0;
};

} // namespace senvo::testing
