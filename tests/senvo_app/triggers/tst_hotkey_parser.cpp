/*
 * Checks the text shown for a hotkey and the two questions asked about a single key: whether it is
 * a modifier and whether it is a letter or number. The text puts modifiers first with German side
 * names, joins the parts with " + " and leaves out keys that have no name. All three are plain
 * functions of the key ids, so the rows need no setup and do not depend on each other.
 */
#include "utils/hotkey_parser.h"
#include "utils/key_events.h"

#include <QTest>

using namespace senvo;
namespace ids = senvo::LogicalKeyIds;

// Lets the vector be used as a test column. It has to stand at global scope and before the first
// use in addColumn or QFETCH.
Q_DECLARE_METATYPE(std::vector<senvo::LogicalKey>)

namespace {
// Takes named ids and character literals alike: 'k' is the id 107.
std::vector<LogicalKey> keys(std::initializer_list<std::int64_t> list) {
    std::vector<LogicalKey> result;
    for (const auto id : list)
        result.push_back(LogicalKey{id});
    return result;
}
} // namespace

class HotkeyParserTest : public QObject {
    Q_OBJECT

private slots:
    void displayText_data() {
        QTest::addColumn<std::vector<LogicalKey>>("hotkey");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << keys({}) << QString();
        QTest::newRow("modifier first") << keys({ids::controlLeft, 'k'}) << "Ctrl (Links) + K";
        // The modifier moves to the front, so both orders give the same text. The letter is shown
        // in upper case although its id is the lower-case one.
        QTest::newRow("modifier last") << keys({'k', ids::controlLeft}) << "Ctrl (Links) + K";
        QTest::newRow("default") << keys({ids::metaRight}) << "Win (Rechts)";
        // Modifiers are not sorted among themselves; they keep the order of the list.
        QTest::newRow("two modifiers")
            << keys({ids::shiftLeft, ids::altRight}) << "Shift (Links) + Alt (Rechts)";
        // F key ids run on from f1, so f1 + 4 is F5.
        QTest::newRow("function key")
            << keys({ids::controlLeft, ids::f1 + 4}) << "Ctrl (Links) + F5";
        QTest::newRow("side-less")
            << keys({ids::meta, ids::control, ids::shift, ids::alt}) << "Win + Ctrl + Shift + Alt";
        QTest::newRow("right side")
            << keys({ids::controlRight, ids::shiftRight, ids::metaLeft, ids::altLeft})
            << "Ctrl (Rechts) + Shift (Rechts) + Win (Links) + Alt (Links)";
        QTest::newRow("digit") << keys({ids::altLeft, '7'}) << "Alt (Links) + 7";
        QTest::newRow("number pad keeps its name")
            << keys({ids::altLeft, ids::numpad0 + 3}) << "Alt (Links) + Numpad 3";
        // 0xe4 is ä. Unlike K above, it is not changed to upper case.
        QTest::newRow("non-ASCII letter as it is")
            << keys({ids::shiftLeft, 0xe4}) << "Shift (Links) + ä";
        // The label of the space key is a blank, so the text ends in two blanks after the plus
        // sign.
        QTest::newRow("space") << keys({ids::controlLeft, ids::space}) << "Ctrl (Links) +  ";
        // Each group keeps its own order: Control and Shift come first as listed, then B and A.
        QTest::newRow("keys in list order") << keys({'b', ids::controlLeft, 'a', ids::shiftLeft})
                                            << "Ctrl (Links) + Shift (Links) + B + A";
        // An unnamed key takes its separator with it, so no " + " is left at the end.
        QTest::newRow("unnamed key left out")
            << keys({ids::controlLeft, ids::namedPlane + 99999}) << "Ctrl (Links)";
        // 0xd800 is half of a surrogate pair and no character by itself, so it is treated as a key
        // without a name.
        QTest::newRow("surrogate code point left out")
            << keys({ids::controlLeft, 0xd800}) << "Ctrl (Links)";
    }
    void displayText() {
        QFETCH(std::vector<LogicalKey>, hotkey);
        QFETCH(QString, text);
        QCOMPARE(parseHotkey(hotkey), text);
    }

    void keyKinds_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("modifier");
        QTest::addColumn<bool>("letterOrNumber");
        QTest::newRow("a") << qint64('a') << false << true;
        QTest::newRow("Z") << qint64('Z') << false << true;
        QTest::newRow("0") << qint64('0') << false << true;
        // Only the ASCII letters count as letters here, although ä has a readable label.
        QTest::newRow("ä") << qint64(0xe4) << false << false;
        QTest::newRow("space") << qint64(ids::space) << false << false;
        // Number pad digits are not numbers in this sense; the digits of the main row are.
        QTest::newRow("Numpad 0") << qint64(ids::numpad0) << false << false;
        QTest::newRow("F1") << qint64(ids::f1) << false << false;
        QTest::newRow("Enter") << qint64(ids::enter) << false << false;
        QTest::newRow("Arrow Up") << qint64(ids::arrowUp) << false << false;
        QTest::newRow("Control Left") << qint64(ids::controlLeft) << true << false;
        QTest::newRow("Meta Right") << qint64(ids::metaRight) << true << false;
        // The side-less modifiers count as modifiers just like the ones with a side.
        QTest::newRow("Alt") << qint64(ids::alt) << true << false;
        QTest::newRow("Shift") << qint64(ids::shift) << true << false;
        QTest::newRow("unnamed") << qint64(ids::sidePlane + 9999) << false << false;
    }
    void keyKinds() {
        QFETCH(qint64, id);
        QFETCH(bool, modifier);
        QFETCH(bool, letterOrNumber);
        QCOMPARE(isModifierKey(LogicalKey{id}), modifier);
        QCOMPARE(isLetterOrNumberKey(LogicalKey{id}), letterOrNumber);
    }
};

// The functions under test need neither an application object nor an event loop.
QTEST_APPLESS_MAIN(HotkeyParserTest)
#include "tst_hotkey_parser.moc"
