#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <qqmlintegration.h>

namespace larko {

// How a modal asks to be shown; the presentation is chosen from it and the window width on
// every layout.
namespace ModalTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ModalType)
enum class ModalType {
    dialog,
    bottomSheet,
    mobileBottomSheetAndDesktopDialog,
    mobileBottomSheetAndDesktopFloating,
    sideSheet,
    centeredDialog,
    floatingBottomLeft,
    floatingBottomRight,
};
Q_ENUM_NS(ModalType)
} // namespace ModalTypeNs
using ModalTypeNs::ModalType;

// What is actually on screen.
namespace ModalPresentationNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ModalPresentation)
enum class ModalPresentation {
    dialog,
    bottomSheet,
    sideSheet,
    floatingBottomLeft,
    floatingBottomRight
};
Q_ENUM_NS(ModalPresentation)
} // namespace ModalPresentationNs
using ModalPresentationNs::ModalPresentation;

// The numbers of each presentation and the geometry rules of modals, in one place so that the
// QML frames and the tests agree.
class ModalLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Windows wider than this get the desktop form of the adaptive modal types.
    static constexpr qreal desktopWidth = 700;
    static constexpr qreal floatingMargin = 16;
    static constexpr qreal adaptivePopupMargin = 32;
    static constexpr qreal adaptivePopupMaxWidth = 800;
    static constexpr qreal adaptivePopupMaxHeight = 750;

    static ModalPresentation presentation(ModalType type, qreal windowWidth);
    static int enterMs(ModalPresentation presentation);
    static int leaveMs(ModalPresentation presentation);
    static qreal radius(ModalPresentation presentation);

    // The floating card in an available area: its width, and its maximum height.
    static QSizeF floatingCardSize(qreal availableWidth, qreal availableHeight);
    // The card of `height` placed in the available area.
    static QRectF floatingCardRect(ModalPresentation presentation, qreal availableWidth,
                                   qreal availableHeight, qreal height);

    // The adaptive modal is a popup from 700 wide on (inclusive, unlike the modal types).
    static bool adaptiveIsPopup(qreal windowWidth);
    static QRectF adaptivePopupRect(qreal windowWidth, qreal windowHeight);

    Q_INVOKABLE int presentationFor(int modalType, qreal windowWidth) const;
    Q_INVOKABLE int enterDuration(int presentation) const;
    Q_INVOKABLE int leaveDuration(int presentation) const;
    Q_INVOKABLE qreal cornerRadius(int presentation) const;
    Q_INVOKABLE QRectF floatingRect(int presentation, qreal availableWidth, qreal availableHeight,
                                    qreal height) const;
    Q_INVOKABLE qreal floatingMaxHeight(qreal availableHeight) const;
    Q_INVOKABLE bool isAdaptivePopup(qreal windowWidth) const {
        return adaptiveIsPopup(windowWidth);
    }
    Q_INVOKABLE QRectF adaptiveRect(qreal windowWidth, qreal windowHeight) const {
        return adaptivePopupRect(windowWidth, windowHeight);
    }
};

} // namespace larko
