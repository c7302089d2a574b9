/*
 * Turns a requested modal type and the window width into a presentation, and gives each
 * presentation its durations, corner radius and geometry. Callers first ask presentationFor, then
 * hand the int it returns to the duration, radius and rectangle methods. The static functions hold
 * the rules, and the int-taking members near the end cast and forward to them. Nothing is stored,
 * so a resized window needs a fresh call.
 */
#include "modal_layout.h"

#include "larko_utils/log/log.h"

#include <algorithm>

namespace larko {

ModalPresentation ModalLayout::presentation(ModalType type, qreal windowWidth) {
    // At exactly 700 the adaptive types still give their bottom sheet; the desktop form starts
    // just above that.
    const bool desktop = windowWidth > desktopWidth;
    switch (type) {
    case ModalType::dialog:
    case ModalType::centeredDialog:
        return ModalPresentation::dialog;
    case ModalType::bottomSheet:
        return ModalPresentation::bottomSheet;
    case ModalType::mobileBottomSheetAndDesktopDialog:
        return desktop ? ModalPresentation::dialog : ModalPresentation::bottomSheet;
    case ModalType::mobileBottomSheetAndDesktopFloating:
        return desktop ? ModalPresentation::floatingBottomRight : ModalPresentation::bottomSheet;
    case ModalType::sideSheet:
        return ModalPresentation::sideSheet;
    case ModalType::floatingBottomLeft:
        return ModalPresentation::floatingBottomLeft;
    case ModalType::floatingBottomRight:
        return ModalPresentation::floatingBottomRight;
    }
    // Every enumerator returns inside the switch, so only a value cast from some other int gets
    // here.
    return ModalPresentation::dialog;
}

int ModalLayout::enterMs(ModalPresentation presentation) {
    switch (presentation) {
    case ModalPresentation::dialog:
    case ModalPresentation::sideSheet:
        return 300;
    case ModalPresentation::bottomSheet:
    case ModalPresentation::floatingBottomLeft:
    case ModalPresentation::floatingBottomRight:
        return 350;
    }
    return 300;
}

int ModalLayout::leaveMs(ModalPresentation presentation) {
    switch (presentation) {
    case ModalPresentation::floatingBottomLeft:
    case ModalPresentation::floatingBottomRight:
        return 300;
    default:
        return 250;
    }
}

qreal ModalLayout::radius(ModalPresentation presentation) {
    switch (presentation) {
    case ModalPresentation::floatingBottomLeft:
    case ModalPresentation::floatingBottomRight:
        return 28;
    default:
        return 16;
    }
}

QSizeF ModalLayout::floatingCardSize(qreal availableWidth, qreal availableHeight) {
    qreal width = availableWidth * 0.7;
    // The width moves in steps: 600 available gives 312 and 400 gives 240. Only at 240 or less
    // does the 70 percent rule stand, so 200 gives 140.
    if (availableWidth > 523)
        width = 312;
    else if (availableWidth > 240)
        width = 240;
    return {width, availableHeight * 0.8};
}

QRectF ModalLayout::floatingCardRect(ModalPresentation presentation, qreal availableWidth,
                                     qreal availableHeight, qreal height) {
    const QSizeF size = floatingCardSize(availableWidth, availableHeight);
    // In an area of 600 by 1000, a requested height of 900 is cut to 800. The right-hand card then
    // sits at x = 600 - 312 - 16 = 272 and y = 1000 - 16 - 800 = 184.
    const qreal h = std::min(height, size.height());
    const qreal x = presentation == ModalPresentation::floatingBottomLeft
                        ? floatingMargin
                        : availableWidth - size.width() - floatingMargin;
    return {x, availableHeight - floatingMargin - h, size.width(), h};
}

bool ModalLayout::adaptiveIsPopup(qreal windowWidth) {
    return windowWidth >= desktopWidth;
}

QRectF ModalLayout::adaptivePopupRect(qreal windowWidth, qreal windowHeight) {
    const qreal w =
        std::clamp(windowWidth - 2 * adaptivePopupMargin, qreal(0), adaptivePopupMaxWidth);
    // The lower bound of 0 keeps a tiny window from producing a negative size. A window 600 high
    // gives 536 and a top edge at 32; one 1000 high is capped at 750 and centred at 125.
    const qreal h =
        std::clamp(windowHeight - 2 * adaptivePopupMargin, qreal(0), adaptivePopupMaxHeight);
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

int ModalLayout::presentationFor(int modalType, qreal windowWidth) const {
    // Reached from QML, where an exception cannot travel: a wrong value is a programming
    // error that is logged and shown as a dialog.
    if (modalType < 0 || modalType > int(ModalType::floatingBottomRight)) {
        logLine(QStringLiteral("Unknown modal type %1, shown as a dialog").arg(modalType));
        return int(ModalPresentation::dialog);
    }
    // The cast relies on the range check above, which takes floatingBottomRight as the last
    // enumerator. A type added after it would be logged as unknown until that check is changed.
    return int(presentation(ModalType(modalType), windowWidth));
}

int ModalLayout::enterDuration(int p) const {
    // No range check is needed before this cast, because an unknown value falls through to the 300
    // at the end of enterMs.
    return enterMs(ModalPresentation(p));
}
int ModalLayout::leaveDuration(int p) const {
    return leaveMs(ModalPresentation(p));
}
qreal ModalLayout::cornerRadius(int p) const {
    return radius(ModalPresentation(p));
}

QRectF ModalLayout::floatingRect(int p, qreal availableWidth, qreal availableHeight,
                                 qreal height) const {
    return floatingCardRect(ModalPresentation(p), availableWidth, availableHeight, height);
}

qreal ModalLayout::floatingMaxHeight(qreal availableHeight) const {
    // The factor has to match the one in floatingCardSize, or QML would work with a different cap
    // from the one floatingRect applies.
    return availableHeight * 0.8;
}

} // namespace larko
