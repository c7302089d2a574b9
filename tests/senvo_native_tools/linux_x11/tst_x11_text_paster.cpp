#include "linux_x11/x11_clipboard.h"
#include "linux_x11/x11_text_paster.h"

#include "larko_utils/log/log.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "clipboard_reader.h"
#include "paste_target_process.h"
#include "x11_test_display.h"

#include <X11/Xatom.h>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

QByteArray formatOf(const ClipboardSnapshot& snapshot, const QByteArray& target) {
    for (const auto& f : snapshot.formats)
        if (f.target == target)
            return f.data;
    return {};
}

} // namespace

class X11TextPasterTest : public QObject {
    Q_OBJECT

    X11TestDisplay injector;
    senvo::testing::PasteTargetProcess target{injector.get()};
    X11TextPaster paster;

    // What another X client sees on the clipboard.
    std::optional<ClipboardSnapshot> clipboardSeenFromOutside() {
        // Read on another thread: our own process may be the owner and must keep serving.
        auto future = QtConcurrent::run([] { return readX11Clipboard(std::chrono::seconds(5)); });
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
            return std::nullopt;
        return future.result();
    }

private slots:
    void initTestCase() {
        QVERIFY(injector.get());
        target.start();
        QTRY_VERIFY(target.isFocused());
    }

    void pastesWhileModifierHeldAndRestoresPreviousContent() {
        auto* previous = new QMimeData;
        previous->setText(QStringLiteral("vorher kopiert"));
        previous->setHtml(QStringLiteral("<b>vorher</b> kopiert"));
        QGuiApplication::clipboard()->setMimeData(previous);

        // The hotkey is still held when the paste is asked for, and released a moment later.
        injector.key(XK_Super_R, true);
        QTimer::singleShot(150, this, [this] { injector.key(XK_Super_R, false); });
        const QString dictated = QStringLiteral("Grüße an Dr. Müller – 5 mg/kg, Ø 3 cm");
        QVERIFY(QCoro::waitFor(paster.paste(dictated)));
        QTRY_COMPARE(target.text(), dictated);

        const auto after = clipboardSeenFromOutside();
        QVERIFY(after && after->owned);
        QCOMPARE(QString::fromUtf8(formatOf(*after, "UTF8_STRING")),
                 QStringLiteral("vorher kopiert"));
        QCOMPARE(QString::fromUtf8(formatOf(*after, "text/html")),
                 QStringLiteral("<b>vorher</b> kopiert"));
    }

    // Two dictations finishing together: the second paste must not save the first one's text.
    void overlappingPastesKeepTheOriginalContent() {
        QGuiApplication::clipboard()->setText(QStringLiteral("original"));
        auto first = paster.paste(QStringLiteral("[eins]"));
        auto second = paster.paste(QStringLiteral("[zwei]"));
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(QCoro::waitFor(std::move(second)));
        QTRY_VERIFY(target.text().endsWith(QStringLiteral("[eins][zwei]")));
        const auto after = clipboardSeenFromOutside();
        QVERIFY(after);
        QCOMPARE(formatOf(*after, "UTF8_STRING"), QByteArray("original"));
    }

    // Three dictations finish while the target is slow to fetch the clipboard: the later ones
    // wait, and the texts arrive in the order the dictations were made.
    void pastesBehindASlowTargetArriveInOrder() {
        senvo::testing::PasteTargetProcess slow{injector.get()};
        slow.start({"--fetch-delay-ms", "150"});
        QTRY_VERIFY(slow.isFocused());
        const auto refocus = qScopeGuard([this] { target.focus(); });
        QGuiApplication::clipboard()->setText(QStringLiteral("original"));
        auto first = paster.paste(QStringLiteral("[eins]"));
        QTest::qWait(13);
        auto second = paster.paste(QStringLiteral("[zwei]"));
        QTest::qWait(7);
        auto third = paster.paste(QStringLiteral("[drei]"));
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(QCoro::waitFor(std::move(second)));
        QVERIFY(QCoro::waitFor(std::move(third)));
        QTRY_COMPARE(slow.text(), QStringLiteral("[eins][zwei][drei]"));
        const auto after = clipboardSeenFromOutside();
        QVERIFY(after);
        QCOMPARE(formatOf(*after, "UTF8_STRING"), QByteArray("original"));
    }

    // A modifier still down after the wait is released by the paster, or Ctrl+V would be ignored.
    void modifierHeldTooLongIsReleased() {
        X11TextPaster::Timing quick;
        quick.modifierWait = std::chrono::milliseconds(100);
        X11TextPaster impatient(quick);
        larko::LogHistory::shared().clear();
        injector.key(XK_Super_L, true);
        QVERIFY(QCoro::waitFor(impatient.paste(QStringLiteral("[trotz Taste]"))));
        QTRY_VERIFY(target.text().endsWith(QStringLiteral("[trotz Taste]")));
        QVERIFY(larko::LogHistory::shared().lines().contains(
            QStringLiteral("Modifier keys still held; releasing them before pasting")));
        injector.key(XK_Super_L, false);
    }

    void emptyClipboardStaysEmpty() {
        QGuiApplication::clipboard()->clear();
        QTRY_COMPARE(
            XGetSelectionOwner(injector.get(), XInternAtom(injector.get(), "CLIPBOARD", False)),
            Window(None));
        QVERIFY(QCoro::waitFor(paster.paste(QStringLiteral("nur dies"))));
        QTRY_VERIFY(
            target.text().endsWith(QStringLiteral("nur dies"))); // the field keeps earlier pastes
        const auto after = clipboardSeenFromOutside();
        QVERIFY(after);
        QVERIFY(!after->owned);
    }

    // An owner that never answers must not stall the paste; its content cannot be saved.
    void frozenOwnerDoesNotBlockThePaste() {
        const Window frozen = XCreateSimpleWindow(injector.get(), DefaultRootWindow(injector.get()),
                                                  0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(injector.get(), XInternAtom(injector.get(), "CLIPBOARD", False), frozen,
                           CurrentTime);
        XSync(injector.get(), False);
        larko::LogHistory::shared().clear();
        QVERIFY(QCoro::waitFor(paster.paste(QStringLiteral("trotzdem eingefügt"))));
        QTRY_VERIFY(target.text().endsWith(QStringLiteral("trotzdem eingefügt")));
        QVERIFY(larko::LogHistory::shared().lines().contains(QStringLiteral(
            "Clipboard content could not be read in time; it stays replaced by the pasted text")));
        XDestroyWindow(injector.get(), frozen);
        XSync(injector.get(), False);
    }

    // Nobody fetches the text: the paste answers false and still puts the content back. A
    // clipboard manager that reads the text's marks meanwhile learns to leave it alone, and its
    // reading them is no fetch.
    void unfetchedTextIsNoPaste() {
        const Window other = injector.createFocusedWindow();
        QGuiApplication::clipboard()->setText(QStringLiteral("bleibt"));
        X11TextPaster slowToGiveUp(X11TextPaster::Timing{.fetchGrace = 3000ms});
        auto pasting = slowToGiveUp.paste(QStringLiteral("geht ins Leere"));
        QTRY_VERIFY(testing::clipboardOfAnotherProcess(QStringLiteral("TARGETS"))
                        .contains(QStringLiteral("x-kde-passwordManagerHint")));
        QCOMPARE(testing::clipboardOfAnotherProcess(QStringLiteral("x-kde-passwordManagerHint")),
                 QStringLiteral("secret"));
        QVERIFY(!QCoro::waitFor(std::move(pasting)));
        const auto after = clipboardSeenFromOutside();
        QVERIFY(after);
        QCOMPARE(formatOf(*after, "UTF8_STRING"), QByteArray("bleibt"));
        XDestroyWindow(injector.get(), other);
        XSync(injector.get(), False);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    X11TextPasterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_text_paster.moc"
