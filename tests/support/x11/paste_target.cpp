// A separate application with a focused text field, the target of the paste tests. Prints its
// window id once shown and its text after every change. With `--fetch-delay-ms N` it fetches the
// clipboard N ms after Ctrl+V, like an application that is busy when the keystroke arrives.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>

namespace {

class LatePaste final : public QObject {
public:
    LatePaste(QLineEdit* field, int delayMs)
        : field_(field)
        , delayMs_(delayMs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            QTimer::singleShot(delayMs_, field_, &QLineEdit::paste);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* field_;
    int delayMs_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit field;
    const auto args = QCoreApplication::arguments();
    const auto delayAt = args.indexOf(QStringLiteral("--fetch-delay-ms"));
    LatePaste latePaste(&field, delayAt > 0 ? args.value(delayAt + 1).toInt() : 0);
    if (delayAt > 0)
        field.installEventFilter(&latePaste);
    QTextStream out(stdout);
    QObject::connect(&field, &QLineEdit::textChanged, [&out](const QString& text) {
        out << "TEXT " << text.toUtf8().toBase64() << Qt::endl;
    });
    field.resize(400, 40);
    field.show();
    field.setFocus();
    QTimer::singleShot(0, [&] { out << "WINDOW " << field.winId() << Qt::endl; });
    return app.exec();
}
