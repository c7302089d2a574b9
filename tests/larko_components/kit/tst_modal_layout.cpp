/*
 * Pins the numbers of the modal layout: which presentation a modal type gets at a given width, how
 * long it animates, its corner radius and where its rectangle lies. The calculations are static
 * functions of plain numbers, so no window is needed. The last test uses an instance instead,
 * through the integer-based call meant for QML. The table rows sit on the breakpoints, where a
 * changed comparison would show first.
 */
#include "larko_components/modal/modal_layout.h"

#include <QTest>

using namespace larko;

class ModalLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void presentationByWidth_data() {
        QTest::addColumn<ModalType>("type");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<ModalPresentation>("expected");
        // The adaptive types switch just above 700: a width of exactly 700 still gives the bottom
        // sheet, 701 the desktop form.
        QTest::newRow("adaptive dialog at 700 is a sheet")
            << ModalType::mobileBottomSheetAndDesktopDialog << 700.0
            << ModalPresentation::bottomSheet;
        QTest::newRow("adaptive dialog at 701 is a dialog")
            << ModalType::mobileBottomSheetAndDesktopDialog << 701.0 << ModalPresentation::dialog;
        QTest::newRow("adaptive floating at 700 is a sheet")
            << ModalType::mobileBottomSheetAndDesktopFloating << 700.0
            << ModalPresentation::bottomSheet;
        QTest::newRow("adaptive floating at 701 floats right")
            << ModalType::mobileBottomSheetAndDesktopFloating << 701.0
            << ModalPresentation::floatingBottomRight;
        // Fixed types ignore the width; 300 would be a sheet for an adaptive type.
        QTest::newRow("dialog stays a dialog when narrow")
            << ModalType::dialog << 300.0 << ModalPresentation::dialog;
        QTest::newRow("side sheet")
            << ModalType::sideSheet << 1000.0 << ModalPresentation::sideSheet;
        QTest::newRow("floating left")
            << ModalType::floatingBottomLeft << 300.0 << ModalPresentation::floatingBottomLeft;
    }
    void presentationByWidth() {
        QFETCH(ModalType, type);
        QFETCH(qreal, width);
        QFETCH(ModalPresentation, expected);
        QCOMPARE(ModalLayout::presentation(type, width), expected);
    }

    // This limit includes 700, unlike the one in presentationByWidth, where 700 still counts as
    // narrow. The two comparisons must not be merged.
    void adaptivePopupFromExactly700() {
        QVERIFY(ModalLayout::adaptiveIsPopup(700));
        QVERIFY(!ModalLayout::adaptiveIsPopup(699.5));
    }

    // Enter and leave times are separate values: a bottom sheet takes 350 ms to enter and 250 ms
    // to leave. Floating cards also take 350 ms to enter on the right, but 300 ms to leave on the
    // left.
    void durationsAndRadii() {
        QCOMPARE(ModalLayout::enterMs(ModalPresentation::dialog), 300);
        QCOMPARE(ModalLayout::leaveMs(ModalPresentation::dialog), 250);
        QCOMPARE(ModalLayout::enterMs(ModalPresentation::bottomSheet), 350);
        QCOMPARE(ModalLayout::leaveMs(ModalPresentation::bottomSheet), 250);
        QCOMPARE(ModalLayout::enterMs(ModalPresentation::sideSheet), 300);
        QCOMPARE(ModalLayout::enterMs(ModalPresentation::floatingBottomRight), 350);
        QCOMPARE(ModalLayout::leaveMs(ModalPresentation::floatingBottomLeft), 300);
        QCOMPARE(ModalLayout::radius(ModalPresentation::floatingBottomLeft), 28.0);
        QCOMPARE(ModalLayout::radius(ModalPresentation::sideSheet), 16.0);
    }

    void floatingCard_data() {
        QTest::addColumn<ModalPresentation>("position");
        QTest::addColumn<qreal>("availableWidth");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QRectF>("expected");
        // 1000 × 600 area: maximum height 480.
        QTest::newRow("wide, right") << ModalPresentation::floatingBottomRight << 1000.0 << 200.0
                                     << QRectF(1000 - 312 - 16, 600 - 16 - 200, 312, 200);
        QTest::newRow("wide, left") << ModalPresentation::floatingBottomLeft << 1000.0 << 200.0
                                    << QRectF(16, 384, 312, 200);
        // A width of exactly 523 already falls into the middle step, with a card 240 wide instead
        // of 312.
        QTest::newRow("exactly 523 is medium")
            << ModalPresentation::floatingBottomLeft << 523.0 << 200.0 << QRectF(16, 384, 240, 200);
        // A width of exactly 240 belongs to the narrowest step, with a card 168 wide.
        QTest::newRow("exactly 240 is narrow")
            << ModalPresentation::floatingBottomLeft << 240.0 << 200.0 << QRectF(16, 384, 168, 200);
        // 80 % of 600 is 480, so the requested 900 is cut. The bottom margin stays, which puts the
        // top at 600 - 16 - 480 = 104.
        QTest::newRow("too tall is capped at 80 %")
            << ModalPresentation::floatingBottomRight << 1000.0 << 900.0
            << QRectF(672, 104, 312, 480);
    }
    void floatingCard() {
        QFETCH(ModalPresentation, position);
        QFETCH(qreal, availableWidth);
        QFETCH(qreal, height);
        QFETCH(QRectF, expected);
        QCOMPARE(ModalLayout::floatingCardRect(position, availableWidth, 600, height), expected);
    }

    void adaptivePopupRect_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QRectF>("expected");
        // The size stops at 800 × 750 and the rest is split evenly: (1200 - 800) / 2 = 200 and
        // (1000 - 750) / 2 = 125.
        QTest::newRow("large window: maxima, centred")
            << QSizeF(1200, 1000) << QRectF(200, 125, 800, 750);
        // Below the maxima the margins decide: 700 - 2 × 32 = 636 and 500 - 2 × 32 = 436.
        QTest::newRow("small window: 32 from every edge")
            << QSizeF(700, 500) << QRectF(32, 32, 636, 436);
    }
    void adaptivePopupRect() {
        QFETCH(QSizeF, window);
        QFETCH(QRectF, expected);
        QCOMPARE(ModalLayout::adaptivePopupRect(window.width(), window.height()), expected);
    }

    // QML hands over a plain int, so a value outside the enum can arrive; 42 must give a usable
    // presentation.
    void unknownTypeFromQmlIsShownAsDialog() {
        ModalLayout layout;
        QCOMPARE(layout.presentationFor(42, 1000), int(ModalPresentation::dialog));
    }
};

QTEST_GUILESS_MAIN(ModalLayoutTest)
#include "tst_modal_layout.moc"
