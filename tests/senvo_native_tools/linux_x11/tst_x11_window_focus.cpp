#include "linux_x11/x11_text_paster.h"
#include "linux_x11/x11_window_focus.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QTest>

#include "clipboard_reader.h"
#include "paste_target_process.h"
#include "x11_test_display.h"

using namespace senvo;

// Two applications, as a user switches between them while a dictation is converted.
class X11WindowFocusTest : public QObject {
    Q_OBJECT

    X11TestDisplay injector;
    senvo::testing::PasteTargetProcess first{injector.get()};
    senvo::testing::PasteTargetProcess second{injector.get()};
    X11WindowFocus focus;
    X11TextPaster paster;

private slots:
    void initTestCase() {
        QVERIFY(injector.get());
        first.start();
        QTRY_VERIFY(first.isFocused());
        second.start();
        QTRY_VERIFY(second.isFocused());
    }

    void namesTheTopLevelWindowWithTheFocus() {
        first.focus();
        QCOMPARE(focus.focusedWindow(), std::optional<WindowId>(first.window()));
        second.focus();
        QCOMPARE(focus.focusedWindow(), std::optional<WindowId>(second.window()));

        // Focus that follows the pointer: the window under it has the keys.
        XSetInputFocus(injector.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
        XWindowAttributes attributes;
        XGetWindowAttributes(injector.get(), first.window(), &attributes);
        XRaiseWindow(injector.get(), first.window());
        injector.movePointer(attributes.x + 20, attributes.y + 20);
        QCOMPARE(focus.focusedWindow(), std::optional<WindowId>(first.window()));

        XSetInputFocus(injector.get(), None, RevertToNone, CurrentTime);
        XSync(injector.get(), False);
        QCOMPARE(focus.focusedWindow(), std::optional<WindowId>());
    }

    // Started in the first window, switched to the second while converting: the second gets
    // nothing, the clipboard is the user's again, and once the first is brought back it gets
    // the text.
    void pastesOnlyIntoTheWindowOfTheStart() {
        first.focus();
        const auto started = focus.focusedWindow();
        QVERIFY(started);
        const QString firstBefore = first.text(), secondBefore = second.text();
        second.focus();
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher kopiert"));
        const auto stillThere = [this, started] { return focus.focusedWindow() == started; };

        const QString dictated = QStringLiteral("Befund für Patient A: Grüße, 5 µg");
        QCOMPARE(QCoro::waitFor(paster.paste(dictated, stillThere, {})),
                 PasteOutcome::windowChanged);
        QTest::qWait(200); // a paste that went out anyway would have arrived by now
        QCOMPARE(second.text(), secondBefore);
        QCOMPARE(first.text(), firstBefore);
        QCOMPARE(senvo::testing::clipboardOfAnotherProcess(), QStringLiteral("vorher kopiert"));

        QVERIFY(focus.activate(*started));
        QCOMPARE(focus.focusedWindow(), started);
        QCOMPARE(QCoro::waitFor(paster.paste(dictated, stillThere, {})), PasteOutcome::pasted);
        QTRY_COMPARE(first.text(), firstBefore + dictated);
        QCOMPARE(second.text(), secondBefore);
    }

    void aWindowThatIsGoneIsNotActivated() {
        const Window gone = injector.createFocusedWindow();
        QCOMPARE(focus.focusedWindow(), std::optional<WindowId>(gone));
        XDestroyWindow(injector.get(), gone);
        XSync(injector.get(), False);
        QVERIFY(!focus.activate(gone));
        first.focus();
        QCOMPARE(focus.focusedWindow(), std::optional<WindowId>(first.window()));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    X11WindowFocusTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_window_focus.moc"
