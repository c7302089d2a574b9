/*
 * Plays, sends again and deletes dictations that are still in the outbox. At most one is played at
 * a time: player_ holds its player and playingId_ its id, and togglePlaying and stopPlaying change
 * the two together. Completion, a playback failure, a deletion and the dictation leaving the
 * outbox all end playback through stopPlaying. Deleting is a coroutine that first waits for a
 * running send, so it looks again at what still exists after that wait.
 */
#include "history/pending_dictation_actions.h"

#include "blocs/outbox_bloc.h"
#include "details/recording_audio_player.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace senvo {

namespace {

// Only the sending state holds a deletion back; a dictation in another state, or not in the list,
// gives false.
bool isBeingSent(const OutboxBloc& outbox, const RecordingId& id) {
    const auto& pending = outbox.pending.value();
    return std::any_of(pending.begin(), pending.end(), [&id](const PendingDictation& p) {
        return p.id == id && p.state == PendingDictation::State::sending;
    });
}

} // namespace

PendingDictationActions::PendingDictationActions(OutboxBloc& outbox,
                                                 std::function<void(RecordingId)> sendAgain,
                                                 QObject* parent)
    : QObject(parent)
    , outbox_(&outbox)
    , sendAgain_(std::move(sendAgain)) {
    // The audio of a dictation that left the outbox (stored or deleted) is gone with it.
    connect(&outbox, &OutboxBloc::pendingChanged, this, [this] {
        if (playingId_.isEmpty() || !outbox_ || outbox_->holds(RecordingId{playingId_}))
            return;
        stopPlaying();
    });
}

// Defined here because the header only forward-declares RecordingAudioPlayer, and deleting player_
// needs the full type.
PendingDictationActions::~PendingDictationActions() {
    if (player_)
        player_->stop();
}

void PendingDictationActions::sendNow(const QString& recordingId) {
    sendAgain_(RecordingId{recordingId});
}

void PendingDictationActions::togglePlaying(const QString& recordingId) {
    // Compared before stopPlaying clears playingId_. With "a" playing, toggling "a" just stops it,
    // while toggling "b" stops "a" and starts "b".
    const bool wasThis = playingId_ == recordingId;
    stopPlaying();
    if (wasThis || !outbox_ || !outbox_->holds(RecordingId{recordingId}))
        return;
    player_ = std::make_unique<RecordingAudioPlayer>(outbox_->audioPath(RecordingId{recordingId}));
    RecordingAudioPlayer* player = player_.get();
    connect(player, &RecordingAudioPlayer::completed, this, [this] { stopPlaying(); });
    connect(player, &RecordingAudioPlayer::failed, this, [this](const QString& reason) {
        larko::logLine(QStringLiteral("A pending dictation cannot be played: ") + reason);
        stopPlaying();
    });
    // Plays once the file is loaded.
    connect(player, &RecordingAudioPlayer::ready, player, &RecordingAudioPlayer::play);
    playingId_ = recordingId;
    emit playingIdChanged();
    // A player that was ready before the connections above were made has already sent its signal,
    // so it is started here.
    if (player->isReady())
        player->play();
}

// Can be called when nothing plays: playingIdChanged is sent only if an id was set.
void PendingDictationActions::stopPlaying() {
    if (player_) {
        player_->stop();
        // Deleted later: this may run inside one of the player's own signals.
        player_.release()->deleteLater();
    }
    if (playingId_.isEmpty())
        return;
    playingId_.clear();
    emit playingIdChanged();
}

QCoro::QmlTask PendingDictationActions::discard(const QString& recordingId) {
    return larko::toQmlTask(discardOrSay(RecordingId{recordingId}),
                            QStringLiteral("Deleting a pending dictation"));
}

QCoro::Task<> PendingDictationActions::discardOrSay(RecordingId id) {
    if (playingId_ == id.value)
        stopPlaying();
    if (!outbox_)
        co_return;
    // Never while it is being sent: its text may be on its way into the history. The deletion
    // waits for that send to end and is dropped when the dictation got stored meanwhile.
    const QPointer<PendingDictationActions> alive(this);
    // pendingChanged can concern another dictation, so the state is checked again after each
    // signal. alive comes first, because outbox_ is a member and may only be read while this
    // object exists.
    while (alive && outbox_ && isBeingSent(*outbox_, id))
        co_await qCoro(outbox_.data(), &OutboxBloc::pendingChanged);
    if (!alive || !outbox_)
        co_return;
    // The dictation left the outbox during the wait or before the call, so there is nothing to
    // delete.
    if (!outbox_->holds(id)) {
        larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(notDeletedTitle),
                                                QString::fromUtf8(storedMeanwhileSubtitle),
                                                larko::ToastType::info);
        co_return;
    }
    try {
        auto discarding = outbox_->discard(id);
        co_await std::move(discarding);
    } catch (...) {
        const QString reason = larko::UncaughtErrors::describe(std::current_exception());
        larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(notDeletedTitle), reason,
                                                larko::ToastType::error);
        // Thrown on so that the task given to toQmlTask fails too; with the toast alone it would
        // look like a finished deletion.
        throw;
    }
}

} // namespace senvo
