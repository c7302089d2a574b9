#include "recording_audio_player.h"

#include "larko_utils/log/log.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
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
        // After the end, while the file loads again and until a seek is made, the player stands
        // where it was put.
        if (atEnd_ || reloading_ || pendingSeek_)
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
            // Started from the event loop: a pipeline started from within its own loaded
            // notification drops the seek.
            if (pendingPlay_)
                QTimer::singleShot(0, this, [this] {
                    if (!reloading_ && std::exchange(pendingPlay_, false))
                        startPlaying();
                });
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
        // The next play starts a fresh pipeline (see reload).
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

// Qt 6.4's GStreamer pipeline often plays silence, or nothing at all, when it is sought, or
// resumed after the end of its stream. A fresh pipeline that seeks as it starts to play does
// not: every seek and a play after the end load the file again (a small local file loads in
// milliseconds).
void RecordingAudioPlayer::reload() {
    atEnd_ = false;
    player_->disconnect(this);
    player_.release()->deleteLater();
    reloading_ = true;
    buildPlayer();
}

void RecordingAudioPlayer::play() {
    if (!ready_)
        return;
    if (atEnd_)
        reload();
    if (reloading_)
        pendingPlay_ = true;
    else
        startPlaying();
}

void RecordingAudioPlayer::startPlaying() {
    player_->play();
    // After play: setPosition lets the change of state finish, then seeks a playing pipeline.
    if (const auto seek = std::exchange(pendingSeek_, std::nullopt))
        player_->setPosition(*seek);
}

void RecordingAudioPlayer::pause() {
    pendingPlay_ = false;
    player_->pause();
}

void RecordingAudioPlayer::seekToFraction(double fraction) {
    if (!duration_ || !std::isfinite(fraction))
        return;
    const qint64 target = std::llround(std::clamp(fraction, 0.0, 1.0) * double(*duration_));
    // Playing on from the new position, where it played before; the button stays as it is.
    const bool resume = playing_ || pendingPlay_;
    reload();
    pendingSeek_ = target;
    pendingPlay_ = resume;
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
