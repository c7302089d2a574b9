/*
 * Feeds decibel readings to AmplitudeCalculator and checks the levels from 0 to 1 that come back,
 * their smoothing over earlier values, and the limit on how many are kept.
 */
#include "audio_recorder/amplitude_calculator.h"

#include <QTest>

#include <cmath>
#include <limits>

using Levels = QList<double>;

class AmplitudeCalculatorTest : public QObject {
    Q_OBJECT

private slots:
    void smoothsReadings_data() {
        QTest::addColumn<Levels>("readings");
        QTest::addColumn<Levels>("expected");
        QTest::newRow("below the floor") << Levels{-80} << Levels{0};
        QTest::newRow("at the floor") << Levels{-60} << Levels{0};
        // The range from -60 to 0 maps linearly to 0..1: (-30 + 60) / 60 = 0.5. Readings outside
        // it are clamped.
        QTest::newRow("midway") << Levels{-30} << Levels{0.5};
        QTest::newRow("above full scale") << Levels{3} << Levels{1};
        QTest::newRow("not a number reads as silence")
            << Levels{std::numeric_limits<double>::quiet_NaN()} << Levels{0};
        QTest::newRow("two values are not smoothed") << Levels{0, -60} << Levels{1, 0};
        // 0.6 × 0 + 0.3 × 1 + 0.1 × 1 = 0.4, with the newest value weighted most.
        QTest::newRow("third value blends 0.6/0.3/0.1") << Levels{0, 0, -60} << Levels{1, 1, 0.4};
        // 0.6 × 0 + 0.3 × 0.4 (smoothed, not the raw 0) + 0.1 × 1
        QTest::newRow("filter runs over smoothed values")
            << Levels{0, 0, -60, -60} << Levels{1, 1, 0.4, 0.22};
    }
    void smoothsReadings() {
        QFETCH(Levels, readings);
        QFETCH(Levels, expected);
        // One calculator serves the whole row, because each result depends on the values before
        // it.
        senvo::AmplitudeCalculator calculator;
        for (qsizetype i = 0; i < readings.size(); ++i) {
            const double result = calculator.addValue(readings[i]);
            QVERIFY2(std::abs(result - expected[i]) < 1e-12,
                     qPrintable(
                         QString("value %1: %2, expected %3").arg(i).arg(result).arg(expected[i])));
            QCOMPARE(calculator.values().back(), result);
        }
    }

    void keepsTheLast200Values() {
        senvo::AmplitudeCalculator calculator;
        calculator.addValue(-60); // the first value, 0, is the one that goes
        for (int i = 0; i < 200; ++i)
            calculator.addValue(0);
        QCOMPARE(calculator.values().size(), std::size_t(200));
        // Of 201 values the first has gone. The second is 1.0 since smoothing starts with the
        // third, which is 0.6 + 0.3 + 0.1 × 0 = 0.9, so dropping one too many would show here.
        QCOMPARE(calculator.values().front(), 1.0);
        calculator.addValue(0);
        QCOMPARE(calculator.values().size(), std::size_t(200));
    }
};

QTEST_GUILESS_MAIN(AmplitudeCalculatorTest)
#include "tst_amplitude_calculator.moc"
