#include "recording_audio_player.h"

#include "larko_utils/log/log.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace senvo {

RecordingAudioPlayer::RecordingAudioPlayer(const QString& path, QObject* parent)
    : QObject(parent)
    , output_(std::make_unique<QAudioOutput>())
    , source_(QUrl::fromLocalFile(path)) {
    buildPlayer();
}

void RecordingAudioPlayer::buildPlayer() {
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
            &RecordingAudioPlayer::onStatus);
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
                if (ready_ || std::exchange(failed_, true))
                    return;
                larko::logLine(QStringLiteral("The recording cannot be played: ") + text);
                emit failed(text);
            });
    connect(player_.get(), &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                setPlaying(state == QMediaPlayer::PlayingState);
            });
    connect(player_.get(), &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (duration <= 0)
            return;
        duration_ = duration;
        if (ready_)
            emit timesChanged();
    });
    connect(player_.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        // After the end, and while the file loads again, the player stands where it was put.
        if (atEnd_ || reloading_)
            return;
        position_ = position;
        if (ready_)
            emit timesChanged();
    });
    player_->setSource(source_);
}

RecordingAudioPlayer::~RecordingAudioPlayer() {
    // The player goes before the output it plays into.
    player_.reset();
}

void RecordingAudioPlayer::onStatus() {
    switch (player_->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        if (std::exchange(reloading_, false)) {
            if (const auto seek = std::exchange(pendingSeek_, std::nullopt))
                player_->setPosition(*seek);
            if (std::exchange(pendingPlay_, false))
                player_->play();
        } else if (!std::exchange(ready_, true)) {
            const qint64 duration = player_->duration();
            duration_ = duration > 0 ? std::optional<qint64>(duration) : std::nullopt;
            position_ = player_->position();
            emit timesChanged();
            emit ready();
        }
        break;
    case QMediaPlayer::InvalidMedia:
        if (!ready_ && !std::exchange(failed_, true)) {
            const QString reason = player_->errorString().isEmpty()
                                       ? QStringLiteral("invalid media")
                                       : player_->errorString();
            larko::logLine(QStringLiteral("The recording cannot be played: ") + reason);
            emit failed(reason);
        }
        break;
    case QMediaPlayer::EndOfMedia:
        // Qt 6.4's GStreamer pipeline often plays nothing when it is resumed, sought or
        // stopped after the end of its stream: the next play or seek starts a fresh one.
        atEnd_ = true;
        position_ = 0;
        setPlaying(false);
        emit timesChanged();
        emit completed();
        break;
    default:
        break;
    }
}

void RecordingAudioPlayer::setPlaying(bool playing) {
    if (std::exchange(playing_, playing) != playing)
        emit playingChanged();
}

void RecordingAudioPlayer::leaveEnd() {
    if (!std::exchange(atEnd_, false))
        return;
    player_->disconnect(this);
    player_.release()->deleteLater();
    reloading_ = true;
    buildPlayer();
}

void RecordingAudioPlayer::play() {
    if (!ready_)
        return;
    leaveEnd();
    if (reloading_)
        pendingPlay_ = true;
    else
        player_->play();
}

void RecordingAudioPlayer::pause() {
    pendingPlay_ = false;
    player_->pause();
}

void RecordingAudioPlayer::seekToFraction(double fraction) {
    if (!duration_ || !std::isfinite(fraction))
        return;
    const qint64 target = std::llround(std::clamp(fraction, 0.0, 1.0) * double(*duration_));
    leaveEnd();
    if (reloading_)
        pendingSeek_ = target;
    else
        player_->setPosition(target);
    position_ = target;
    emit timesChanged();
}

void RecordingAudioPlayer::stop() {
    pendingPlay_ = false;
    player_->stop();
    setPlaying(false);
}

QString RecordingAudioPlayer::formatTime(qint64 milliseconds) {
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString RecordingAudioPlayer::timeText(std::optional<qint64> position,
                                       std::optional<qint64> duration) {
    if (position)
        return formatTime(*position) + QStringLiteral(" / ") +
               (duration ? formatTime(*duration) : QString());
    if (duration)
        return formatTime(*duration);
    return {};
}

double RecordingAudioPlayer::progress(std::optional<qint64> position,
                                      std::optional<qint64> duration) {
    if (!position || !duration || *position <= 0 || *position >= *duration)
        return 0;
    return double(*position) / double(*duration);
}

} // namespace senvo
