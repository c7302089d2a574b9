// A separate application with a focused text field, the target of the paste tests. Prints its
// window id once shown and its text after every change.
#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit field;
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
