// A separate application with a focused text field, the target of the paste tests. Prints its
// window id once shown and its text after every change. Options:
//   --fetch-delay-ms N  fetches the clipboard N ms after Ctrl+V, like an application that is busy
//                       when the keystroke arrives;
//   --never-fetch       ignores Ctrl+V, like a remote desktop whose clipboard never arrives;
//   --multiline         a field that takes line breaks (Return) instead of one line.
// Qt's own `-name NAME` sets the instance part of its window class.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

// Handles Ctrl+V itself: later (a delay), or not at all (a negative delay).
class PasteKey final : public QObject {
public:
    PasteKey(std::function<void()> paste, int delayMs)
        : paste_(std::move(paste))
        , delayMs_(delayMs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            if (delayMs_ >= 0)
                QTimer::singleShot(delayMs_, this, paste_);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> paste_;
    int delayMs_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto args = QCoreApplication::arguments();
    QTextStream out(stdout);
    const auto report = [&out](const QString& text) {
        out << "TEXT " << text.toUtf8().toBase64() << Qt::endl;
    };
    QLineEdit line;
    QPlainTextEdit lines;
    const bool multiline = args.contains(QStringLiteral("--multiline"));
    QWidget* field = multiline ? static_cast<QWidget*>(&lines) : &line;
    QObject::connect(&line, &QLineEdit::textChanged, report);
    QObject::connect(&lines, &QPlainTextEdit::textChanged, [&] { report(lines.toPlainText()); });

    const auto delayAt = args.indexOf(QStringLiteral("--fetch-delay-ms"));
    const int delay = args.contains(QStringLiteral("--never-fetch")) ? -1
                      : delayAt > 0 ? args.value(delayAt + 1).toInt()
                                    : 0;
    PasteKey pasteKey(
        [&] {
            if (multiline)
                lines.paste();
            else
                line.paste();
        },
        delay);
    if (delay != 0)
        field->installEventFilter(&pasteKey);

    field->resize(400, multiline ? 120 : 40);
    field->show();
    field->setFocus();
    QTimer::singleShot(0, [&] { out << "WINDOW " << field->winId() << Qt::endl; });
    return app.exec();
}
