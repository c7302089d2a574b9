#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>

#include <X11/Xlib.h>

namespace senvo::testing {

// Another application with a focused text field, the target of pasted text: started as its own
// process, given the X input focus once its window is shown (there is no window manager), and
// followed through the texts it reports.
class PasteTargetProcess : public QObject {
public:
    // `display`: the X connection that sets the focus (the test's injector).
    explicit PasteTargetProcess(Display* display)
        : display_(display) {
        connect(&process_, &QProcess::readyReadStandardOutput, this, [this] {
            while (process_.canReadLine()) {
                const auto line = process_.readLine().trimmed();
                if (line.startsWith("TEXT ")) {
                    text_ = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
                    if (onTextChanged)
                        onTextChanged(text_);
                }
                if (line.startsWith("WINDOW ")) {
                    window_ = line.mid(7).toULong();
                    focus();
                }
            }
        });
    }
    ~PasteTargetProcess() override {
        process_.kill();
        process_.waitForFinished();
    }

    // `arguments`: the target's options (`--fetch-delay-ms N`).
    void start(const QStringList& arguments = {}) {
        process_.start(QStringLiteral(PASTE_TARGET), arguments);
    }
    // True once the window is shown and focused.
    bool isFocused() const { return window_ != 0; }
    // The target's X window (0 until it is shown).
    Window window() const { return window_; }
    // Gives the focus back to the target (after another window took it).
    void focus() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    // The field's whole text as last reported.
    const QString& text() const { return text_; }
    // Called as soon as the target reports a new text (for latency measurements).
    std::function<void(const QString&)> onTextChanged;

private:
    Display* display_;
    QProcess process_;
    Window window_ = 0;
    QString text_;
};

} // namespace senvo::testing
