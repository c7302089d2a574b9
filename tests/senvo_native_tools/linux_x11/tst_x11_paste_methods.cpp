#include "linux_x11/x11_text_paster.h"
#include "linux_x11/x11_window_focus.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

// Qt's headers before Xlib's macros: the terminal's before the others.
#include "receiving_terminal.h"

#include "clipboard_reader.h"
#include "paste_target_process.h"
#include "x11_test_display.h"

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// Everything a dictation may hold: umlauts, ß, signs a US keyboard map lacks, typographic
// quotes, a character outside the BMP and a line break.
const QString dictated = QStringLiteral("Grüße, Dr. Müller: 5 µg/kg, 38,5 °C, 2 m² – "
                                        "„gut“ € 😀\nZweite Zeile ÄÖÜ ß");

// Keycodes without any symbol: the spare keycode must be empty again after typing.
int emptyKeycodes(Display* display) {
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    int empty = 0;
    for (int code = 0; code <= maxCode - minCode; ++code) {
        bool none = true;
        for (int i = 0; i < perCode; ++i)
            none = none && map[code * perCode + i] == NoSymbol;
        empty += none;
    }
    XFree(map);
    return empty;
}

} // namespace

// The ways text reaches an application other than Ctrl+V: typing key by key (remote desktops,
// fields that refuse pasting) and Ctrl+Shift+V (terminals).
class X11PasteMethodsTest : public QObject {
    Q_OBJECT

    X11TestDisplay injector;
    X11WindowFocus focus;
    X11TextPaster paster;

private slots:
    void initTestCase() { QVERIFY(injector.get()); }

    // A remote desktop's window never fetches the clipboard; typed, it gets every character,
    // and the user's clipboard is not touched.
    void typingReachesAWindowThatNeverFetches() {
        senvo::testing::PasteTargetProcess remote{injector.get()};
        remote.start({"--never-fetch", "--multiline", "-name", "xfreerdp"});
        QTRY_VERIFY(remote.isFocused());
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher kopiert"));
        const int emptyBefore = emptyKeycodes(injector.get());

        QCOMPARE(QCoro::waitFor(paster.paste(dictated, {}, PasteOptions{})),
                 PasteOutcome::notTaken);
        QTest::qWait(200);
        QCOMPARE(remote.text(), QString());

        const auto started = focus.focusedWindow();
        QVERIFY(started);
        // The rules find the remote desktop by its window class.
        QVERIFY2(focus.namesOf(*started).contains(QStringLiteral("xfreerdp")),
                 qPrintable(focus.namesOf(*started).join(u'/')));
        const auto stillThere = [this, started] { return focus.focusedWindow() == started; };
        QCOMPARE(QCoro::waitFor(paster.paste(dictated, stillThere,
                                             PasteOptions{.method = PasteMethod::typing})),
                 PasteOutcome::pasted);
        QTRY_COMPARE(remote.text(), dictated);
        QCOMPARE(senvo::testing::clipboardOfAnotherProcess(), QStringLiteral("vorher kopiert"));
        QCOMPARE(emptyKeycodes(injector.get()), emptyBefore);
    }

    // Escape held by the user, or the focus gone to another window, stops the typing.
    void typingStopsOnEscapeAndWhenTheFocusLeaves() {
        senvo::testing::PasteTargetProcess first{injector.get()};
        first.start({"--multiline"});
        QTRY_VERIFY(first.isFocused());
        senvo::testing::PasteTargetProcess second{injector.get()};
        second.start();
        QTRY_VERIFY(second.isFocused());
        first.focus();
        const auto started = focus.focusedWindow();
        const auto stillThere = [this, started] { return focus.focusedWindow() == started; };
        const PasteOptions paced{.method = PasteMethod::typing, .keyInterval = 20ms};

        injector.key(XK_Escape, true);
        QCOMPARE(QCoro::waitFor(paster.paste(dictated, stillThere, paced)),
                 PasteOutcome::interrupted);
        injector.key(XK_Escape, false);
        QTest::qWait(100);
        QCOMPARE(first.text(), QString());

        const QString longText = QString(QStringLiteral("abcdefghij")).repeated(20);
        QTimer::singleShot(300, &second, [&second] { second.focus(); });
        QCOMPARE(QCoro::waitFor(paster.paste(longText, stillThere, paced)),
                 PasteOutcome::interrupted);
        QTRY_VERIFY(!first.text().isEmpty());
        QVERIFY(longText.startsWith(first.text()));
        QVERIFY(first.text().size() < longText.size());
        QVERIFY2(second.text().size() <= 1, qPrintable(second.text())); // at most the one in flight
    }

    // A terminal pastes with Ctrl+Shift+V (Ctrl+V arrives there as the character ^V): what
    // the terminal hands to its program is exactly the text.
    void terminalGetsTheTextThroughCtrlShiftV() {
        senvo::testing::ReceivingTerminal terminal;
        QVERIFY(terminal.focus(injector.get()));
        const auto terminalWindow = focus.focusedWindow();
        QVERIFY(terminalWindow);
        QVERIFY2(focus.namesOf(*terminalWindow).contains(QStringLiteral("XTerm")),
                 qPrintable(focus.namesOf(*terminalWindow).join(u'/')));

        QCOMPARE(QCoro::waitFor(paster.paste(dictated + u'\n', {},
                                             PasteOptions{.method = PasteMethod::controlShiftV})),
                 PasteOutcome::pasted);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(terminal.received()), dictated + u'\n', 5000);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    X11PasteMethodsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_paste_methods.moc"
