/*
 * Opens the component gallery, a QML window, and runs it interactively, until its first frame for
 * a start-up measurement, or as a picture run that ends by itself. The command line sets the
 * starting theme and language before the QML loads. The picture run drives the QML root by
 * property and function name, lets the event loop run between steps, and turns a bad picture into
 * exit code 1.
 */
#include "first_frame.h"
#include "larko_components/kit/components_context.h"
#include "larko_components/toast/toast_builder.h"
#include "senvo_build_config.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Larko_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Larko_UtilsPlugin)

namespace {

// Waits in a nested event loop, so bindings, animations and rendering go on meanwhile; a plain
// sleep would freeze the window and the next grab would show the old state.
void waitFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A picture is good when it is not one flat colour.
bool hasContent(const QImage& image) {
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    // Samples every seventh pixel both ways, which is enough to tell a drawn page from a blank
    // one: a width of 20 is read at x = 0, 7 and 14.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Renders the gallery in each theme and language (and once with a modal open) into `dir`.
int renderScreenshots(QQuickWindow* window, const QString& dir) {
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(dir));
        return 1;
    }
    QObject* root = window;
    larko::ToastBuilder::showSimpleToast(QStringLiteral("Einstellungen erfolgreich aktualisiert"),
                                         std::nullopt, larko::ToastType::success);
    QImage previous;
    for (const char* brightness : {"light", "dark"}) {
        for (const char* language : {"de", "en"}) {
            root->setProperty("brightnessName", QString::fromLatin1(brightness));
            root->setProperty("language", QString::fromLatin1(language));
            waitFor(400);
            const QImage image = window->grabWindow();
            const QString path =
                QStringLiteral("%1/gallery-%2-%3.png").arg(dir, brightness, language);
            // A picture equal to the one before means the theme or language switch did not show.
            // The checks run before save(), so a rejected picture is not written. On the first
            // round `previous` is null and cannot match.
            if (!hasContent(image) || image == previous || !image.save(path)) {
                std::fprintf(stderr, "Bad or unsaved picture: %s\n", qPrintable(path));
                return 1;
            }
            std::printf("Screenshot: %s\n", qPrintable(path));
            previous = image;
        }
        // The language loop has ended on "en", so the modal pictures are in English, one for each
        // brightness.
        QMetaObject::invokeMethod(root, "openConfirmModal");
        waitFor(600);
        const QString path = QStringLiteral("%1/gallery-modal-%2.png").arg(dir, brightness);
        const QImage image = window->grabWindow();
        if (!hasContent(image) || !image.save(path)) {
            std::fprintf(stderr, "Bad or unsaved picture: %s\n", qPrintable(path));
            return 1;
        }
        std::printf("Screenshot: %s\n", qPrintable(path));
        // The modal has to be gone before the next brightness starts, or it would cover that
        // round's pictures.
        QMetaObject::invokeMethod(root, "closeModals");
        waitFor(400);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("larko-gallery"));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1+%2").arg(senvo::build::version, senvo::build::buildNumber));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("brightness"), QStringLiteral("light or dark"),
                      QStringLiteral("name"), QStringLiteral("light")});
    parser.addOption({QStringLiteral("locale"), QStringLiteral("de or en"), QStringLiteral("code"),
                      QStringLiteral("de")});
    parser.addOption(
        {QStringLiteral("screenshots"),
         QStringLiteral("Render every theme and language to PNG files in this folder, then quit."),
         QStringLiteral("dir")});
    parser.addOption(
        {QStringLiteral("first-frame"),
         QStringLiteral("Print the wall-clock time of the first frame in ns, then quit (the "
                        "start-up benchmark).")});
    parser.process(app);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(SENVO_QML_IMPORT_DIR));
    // Initial properties only reach objects created afterwards, so this has to come before load().
    engine.setInitialProperties(
        {{QStringLiteral("brightnessName"), parser.value(QStringLiteral("brightness"))},
         {QStringLiteral("language"), parser.value(QStringLiteral("locale"))}});
    engine.load(QUrl(QStringLiteral("qrc:/Larko/Gallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return 1;

    if (parser.isSet(QStringLiteral("first-frame"))) {
        exitOnNextFrame(*window);
        return app.exec();
    }
    if (parser.isSet(QStringLiteral("screenshots"))) {
        // This mode never enters app.exec(), so the wait is what lets the window show and render
        // before the first grab.
        waitFor(500);
        return renderScreenshots(window, parser.value(QStringLiteral("screenshots")));
    }
    return app.exec();
}
