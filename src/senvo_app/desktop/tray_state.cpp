/*
 * Folds the loader's choice and the dictation status into one tray state, and turns that state
 * into tooltip text and a drawn icon. The functions keep nothing between calls, so the caller
 * decides when to ask again. The switches over a state or status have no default label; a value
 * outside their cases reaches the plain return behind them.
 */
#include "tray_state.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

namespace senvo {

TrayState trayStateFor(AppLoader::Choice app, DictationRecordingStatus status) {
    // The app is decided before the status: with Login shown, even a recording status gives
    // signedOut.
    if (app == AppLoader::Choice::Loading)
        return TrayState::loading;
    if (app == AppLoader::Choice::Login)
        return TrayState::signedOut;
    switch (status) {
    case DictationRecordingStatus::initial:
    case DictationRecordingStatus::finished:
        return TrayState::idle;
    case DictationRecordingStatus::recording:
        return TrayState::recording;
    case DictationRecordingStatus::loadingData:
    case DictationRecordingStatus::converting:
        return TrayState::converting;
    case DictationRecordingStatus::error:
        return TrayState::error;
    }
    return TrayState::idle;
}

namespace {

QString stateText(TrayState state) {
    switch (state) {
    case TrayState::loading:
        return QStringLiteral("Senvo – wird geladen...");
    case TrayState::signedOut:
        return QStringLiteral("Senvo – nicht angemeldet");
    case TrayState::idle:
        return QStringLiteral("Senvo – bereit zum Diktieren");
    case TrayState::recording:
        return QStringLiteral("Senvo – Aufnahme läuft...");
    case TrayState::converting:
        return QStringLiteral("Senvo – Konvertieren...");
    case TrayState::error:
        return QStringLiteral("Senvo – Fehler bei der Aufnahme");
    }
    return QStringLiteral("Senvo");
}

} // namespace

QString trayToolTip(TrayState state, int waitingDictations, const QString& latestLateDelivery) {
    // Example: idle with 3 waiting and no late delivery gives two lines, "Senvo – bereit zum
    // Diktieren" and "3 Diktate warten auf Übertragung".
    QStringList lines{stateText(state)};
    if (waitingDictations == 1)
        lines << QStringLiteral("1 Diktat wartet auf Übertragung");
    else if (waitingDictations > 1)
        lines << QStringLiteral("%1 Diktate warten auf Übertragung").arg(waitingDictations);
    if (!latestLateDelivery.isEmpty())
        lines << latestLateDelivery;
    return lines.join(QLatin1Char('\n'));
}

namespace {

QColor discColour(TrayState state) {
    switch (state) {
    case TrayState::loading:
    case TrayState::signedOut:
        return QColor(0x9E, 0x9E, 0x9E);
    case TrayState::idle:
        return QColor(0x3B, 0x82, 0xF6);
    case TrayState::recording:
        return QColor(0xF4, 0x43, 0x36);
    case TrayState::converting:
        return QColor(0xFF, 0x98, 0x00);
    case TrayState::error:
        return QColor(0xB7, 0x1C, 0x1C);
    }
    return Qt::gray;
}

// The logo's drawing (assets/logo.svg) on a 24-unit grid, scaled to `size` pixels.
QPixmap drawIcon(TrayState state, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are grid units: at size 48 one unit is 2 pixels, so the pen of
    // width 2 draws 4. Dividing by 24.0 keeps the fraction; whole-number division would make size
    // 16 a scale of 0.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColour(state));
    painter.drawEllipse(QRectF(0, 0, 24, 24));

    // Round caps add one unit at both ends of a line and make the single point of the exclamation
    // mark a round dot 2 units wide.
    QPen stroke(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(stroke);
    if (state == TrayState::error) {
        painter.drawLine(QPointF(12, 5.5), QPointF(12, 14));
        painter.drawPoint(QPointF(12, 18.5));
        return pixmap;
    }
    // The voice's waveform: five bars, the middle one the longest.
    const double halfHeights[] = {1.5, 4, 6.5, 4, 1.5};
    // The bars stand at x = 6, 9, 12, 15 and 18, centred on the disc, with a gap of one unit
    // between strokes. The middle one runs from 5.5 to 18.5 before its caps.
    for (int bar = 0; bar < 5; ++bar) {
        const double x = 6 + 3 * bar;
        painter.drawLine(QPointF(x, 12 - halfHeights[bar]), QPointF(x, 12 + halfHeights[bar]));
    }
    return pixmap;
}

} // namespace

QIcon trayIcon(TrayState state) {
    QIcon icon;
    // Tray hosts ask for sizes from 16 to 48 pixels; a drawn size for each keeps the bars sharp.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(drawIcon(state, size));
    return icon;
}

} // namespace senvo
