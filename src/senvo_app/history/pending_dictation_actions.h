#pragma once

#include "senvo_db/src/models/ids.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <functional>
#include <memory>

namespace senvo {

class OutboxBloc;
class RecordingAudioPlayer;

// What the history offers on a dictation of the outbox that is not stored yet: playing its
// audio, sending it now and deleting it. Views hand over nothing but the id; the confirmation
// before a deletion is the view's.
class PendingDictationActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the signed-in core")
    // The dictation whose audio plays now; empty while none plays.
    Q_PROPERTY(QString playingId READ playingId NOTIFY playingIdChanged)

public:
    static constexpr auto notDeletedTitle = "Diktat nicht gelöscht";
    static constexpr auto storedMeanwhileSubtitle =
        "Es wurde inzwischen übertragen und steht in der Historie.";

    // `sendAgain` is the dictation's "Erneut senden" (the text then goes to the clipboard).
    PendingDictationActions(OutboxBloc& outbox, std::function<void(RecordingId)> sendAgain,
                            QObject* parent = nullptr);
    ~PendingDictationActions() override;

    const QString& playingId() const { return playingId_; }

    Q_INVOKABLE void sendNow(const QString& recordingId);
    // Plays the dictation's audio from its start, or stops it when it plays already.
    Q_INVOKABLE void togglePlaying(const QString& recordingId);
    // Removes the dictation and its audio, once a send that runs has ended (unless that stored
    // it); a failure (the disk) shows a toast. Resolves with a taskOutcome.
    Q_INVOKABLE QCoro::QmlTask discard(const QString& recordingId);

signals:
    void playingIdChanged();

private:
    [[nodiscard]] QCoro::Task<> discardOrSay(RecordingId id);
    void stopPlaying();

    QPointer<OutboxBloc> outbox_;
    std::function<void(RecordingId)> sendAgain_;
    std::unique_ptr<RecordingAudioPlayer> player_;
    QString playingId_;
};

} // namespace senvo
