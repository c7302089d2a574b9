/*
 * Drives the toast overlay from end to end in a real window. Four toasts are raised through
 * ToastBuilder, the QML view shows them, and the test finds their items by object name. It then
 * checks a pixel, saves the picture and clicks two action buttons. The toasts live in the shared
 * ToastCenter, whose count shows whether a click closed exactly one of them. The picture must be
 * taken before the clicks, while all four are still there.
 */
#include "larko_components/toast/toast_builder.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Larko_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Larko_UtilsPlugin)

using namespace larko;

namespace {
// Popups hang their items under the window's overlay: search the visual tree, not QObject children.
QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    // Depth-first search that includes the root itself and returns the first match, or null if the
    // name does not occur.
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}
} // namespace

// Renders three stacked toasts (the last with an action) in a real window and keeps the picture for
// a person to look at.
class ToastScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void threeStackedToasts() {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral(SENVO_QML_IMPORT_DIR));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/toast_screenshot.qml")));
        // A QML error would leave an empty window and make the later searches time out, so the
        // first load error is reported here.
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
        view.resize(480, 460);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Thirty seconds is far longer than the test should take, so a drop in the count comes
        // from a click and not from a timer.
        ToastBuilder::showAutoCloseToast(
            QStringLiteral("Aufzeichnung in die Zwischenablage kopiert"), std::nullopt,
            ToastType::success, std::chrono::seconds(30));
        ToastBuilder::showAutoCloseToast(QStringLiteral("Mikrofon nicht gefunden"),
                                         QStringLiteral("Bitte prüfen Sie die Einstellungen."),
                                         ToastType::warning, std::chrono::seconds(30));
        // The actions of this toast and the next write to locals by reference, so retries and
        // chosen must outlive the clicks below.
        int retries = 0;
        ToastBuilder::showAutoCloseToast(
            QStringLiteral("Error during recording"), QStringLiteral("The server did not answer."),
            ToastType::error, std::chrono::seconds(30),
            ToastAction{QStringLiteral("Erneut senden"), [&retries] { ++retries; }});
        QStringList chosen;
        ToastBuilder::showAutoCloseToast(
            QStringLiteral("Nicht eingefügt: das Fenster wurde gewechselt"), std::nullopt,
            ToastType::warning, std::chrono::seconds(30),
            std::vector<ToastAction>{
                {QStringLiteral("Kopieren"), [&chosen] { chosen << QStringLiteral("Kopieren"); }},
                {QStringLiteral("Einfügen"), [&chosen] { chosen << QStringLiteral("Einfügen"); }}});

        QQuickItem* third = nullptr;
        // The overlay creates its items after the toasts are raised, so the search is repeated
        // until they appear. The names toast_3 and toast_4 stand for the third and fourth toasts
        // above.
        QTRY_VERIFY((third = findItem(view.contentItem(), QStringLiteral("toast_3"))) != nullptr);
        QQuickItem* fourth = nullptr;
        QTRY_VERIFY((fourth = findItem(view.contentItem(), QStringLiteral("toast_4"))) != nullptr);
        // An item can be found before it is laid out. Without a height, the pixel position and the
        // click points would be wrong.
        QTRY_VERIFY(fourth->isVisible() && fourth->height() > 0);
        QTRY_VERIFY(third->isVisible() && third->height() > 0);
        QTest::qWait(100); // let the popup's opening frame reach the window

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        // The error toast is red over the light background.
        const QPointF centre = third->mapToScene(QPointF(16, third->height() / 2));
        // Scene positions are in logical pixels, the grabbed image in device pixels. At a ratio of
        // 2 the point (20, 100) is read at (40, 200).
        const QColor pixel = image.pixelColor(centre.toPoint() * image.devicePixelRatio());
        // Loose limits instead of one exact colour, so that a slightly different shade of red
        // still passes. The message shows the colour found.
        QVERIFY2(pixel.red() > 150 && pixel.green() < 120, qPrintable(pixel.name()));

        QVERIFY(QDir().mkpath(QStringLiteral(SENVO_ARTIFACTS_DIR)));
        const QString path = QStringLiteral(SENVO_ARTIFACTS_DIR "/toasts.png");
        QVERIFY(image.save(path));
        qInfo("Screenshot: %s", qPrintable(path));

        // The action button runs its action once and closes its toast, not the others.
        QQuickItem* action = findItem(third, QStringLiteral("toastAction"));
        QVERIFY(action && action->isVisible());
        // The first toast was raised without an action and must not show a button.
        QVERIFY(!findItem(findItem(view.contentItem(), QStringLiteral("toast_1")),
                          QStringLiteral("toastAction")));
        // mouseClick expects window coordinates, so the middle of the button is mapped to the
        // scene first.
        QTest::mouseClick(
            &view, Qt::LeftButton, {},
            action->mapToScene(QPointF(action->width() / 2, action->height() / 2)).toPoint());
        // Closing takes effect after the click returns, so the count is polled: four toasts less
        // one.
        QTRY_COMPARE(ToastCenter::shared().count(), 3);
        QCOMPARE(retries, 1);

        // Two buttons side by side: the second runs its own action only.
        QQuickItem* second = findItem(fourth, QStringLiteral("toastAction1"));
        QVERIFY(second && second->isVisible());
        QTest::mouseClick(
            &view, Qt::LeftButton, {},
            second->mapToScene(QPointF(second->width() / 2, second->height() / 2)).toPoint());
        QTRY_COMPARE(ToastCenter::shared().count(), 2);
        // Comparing the whole list also proves that the first button's action did not run.
        QCOMPARE(chosen, QStringList{QStringLiteral("Einfügen")});
        // The remaining toasts are dropped because the shared centre outlives this method.
        ToastCenter::shared().dismissAll();
    }
};

QTEST_MAIN(ToastScreenshotTest)
#include "tst_toast_screenshot.moc"
