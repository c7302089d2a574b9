/*
 * Runs two tables of logical key ids through windowsKeyCodeFromLogicalKeyId: ids with the Windows
 * key code each must give, and ids that must give -1. QTest runs the test function once per row of
 * the matching _data function. Mapped ids must also give the same code from
 * nativeKeyCodeFromLogicalKeyId.
 */
#include "utils/key_events.h"

#include <QTest>

using senvo::windowsKeyCodeFromLogicalKeyId;

class KeyMappingTest : public QObject {
    Q_OBJECT

private slots:
    void mappedKeys_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("code");
        // Ids count from lower-case 'a', codes from upper-case 'A': 'c' (i = 2) is id 99 and code
        // 67.
        for (int i = 0; i < 26; ++i)
            QTest::addRow("letter %c", 'a' + i) << qint64(97 + i) << 65 + i;
        for (int i = 0; i < 10; ++i)
            QTest::addRow("digit %d", i) << qint64(48 + i) << 48 + i;
        for (int i = 0; i < 10; ++i)
            QTest::addRow("numpad %d", i) << 8589935152LL + i << 96 + i;
        // Ends at F15, id 4294969359 and code 126; the next id is the F16 row among the unmapped
        // keys.
        for (int i = 0; i < 15; ++i)
            QTest::addRow("F%d", i + 1) << 4294969345LL + i << 112 + i;
        QTest::newRow("Control Left") << 8589934848LL << 162;
        QTest::newRow("Control Right") << 8589934849LL << 163;
        QTest::newRow("Shift Left") << 8589934850LL << 160;
        QTest::newRow("Shift Right") << 8589934851LL << 161;
        QTest::newRow("Alt Left") << 8589934852LL << 164;
        QTest::newRow("Alt Right") << 8589934853LL << 165;
        QTest::newRow("Meta Left") << 8589934854LL << 91;
        QTest::newRow("Meta Right") << 8589934855LL << 92;
        QTest::newRow("Space") << 32LL << 32;
        QTest::newRow("Enter") << 4294967309LL << 13;
        QTest::newRow("Backspace") << 4294967304LL << 8;
        QTest::newRow("Tab") << 4294967305LL << 9;
        QTest::newRow("Arrow Up") << 4294968068LL << 38;
        QTest::newRow("Arrow Down") << 4294968065LL << 40;
        QTest::newRow("Arrow Left") << 4294968066LL << 37;
        QTest::newRow("Arrow Right") << 4294968067LL << 39;
        // Two ids lead to code 121 (F10 is 112 + 9), so a code cannot be turned back into one id.
        QTest::newRow("Media Record shares F10's code") << 4294970672LL << 121;
    }
    void mappedKeys() {
        QFETCH(qint64, id);
        QFETCH(int, code);
        QCOMPARE(windowsKeyCodeFromLogicalKeyId(id), code);
        QCOMPARE(senvo::nativeKeyCodeFromLogicalKeyId(id), code);
    }

    void unmappedKeys_data() {
        QTest::addColumn<qint64>("id");
        QTest::newRow("side-less Control") << 8589935088LL;
        QTest::newRow("side-less Shift") << 8589935090LL;
        QTest::newRow("side-less Alt") << 8589935092LL;
        QTest::newRow("side-less Meta") << 8589935094LL;
        // 65 is the code for A, not its id; only 97 maps to it.
        QTest::newRow("upper-case A") << 65LL;
        QTest::newRow("comma") << 44LL;
        QTest::newRow("F16") << 4294969360LL;
        QTest::newRow("Escape") << 4294967323LL;
        QTest::newRow("numpad 0 minus one") << 8589935151LL;
        QTest::newRow("negative") << -1LL;
        // This is 2^32 + 97. Cut to 32 bits it would become 97 and pass for the letter a, so the
        // lookup has to compare the full 64-bit id.
        QTest::newRow("letter shifted into the named plane") << 4294967296LL + 97;
    }
    void unmappedKeys() {
        QFETCH(qint64, id);
        QCOMPARE(windowsKeyCodeFromLogicalKeyId(id), -1);
    }
};

QTEST_GUILESS_MAIN(KeyMappingTest)
#include "tst_key_mapping.moc"
