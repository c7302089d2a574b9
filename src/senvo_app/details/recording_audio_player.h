#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

namespace senvo {

// Plays one recording's audio file for the details page: play, pause, seek, and what the view
// shows (progress of the slider, the time text). Made ready by loading the file; a file that
// is missing or not audio never becomes ready. At the end of the audio the player stops and
// stands at the start again, with the source kept loaded so it can be played once more.
class RecordingAudioPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a RecordingDetailsController")
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool hasDuration READ hasDuration NOTIFY timesChanged)
    // Position divided by duration while both are known and 0 < position < duration, else 0.
    Q_PROPERTY(double progress READ progress NOTIFY timesChanged)
    // "0:01:05 / 0:02:00"; the position alone with " / " while the duration is unknown.
    Q_PROPERTY(QString timeText READ timeText NOTIFY timesChanged)

public:
    RecordingAudioPlayer(const QString& path, QObject* parent = nullptr);
    ~RecordingAudioPlayer() override;

    // Hours, minutes and seconds with two digits each but the hours, no fraction: 0:01:05.
    static QString formatTime(qint64 milliseconds);
    static QString timeText(std::optional<qint64> position, std::optional<qint64> duration);
    static double progress(std::optional<qint64> position, std::optional<qint64> duration);

    bool isReady() const { return ready_; }
    bool playing() const { return playing_; }
    bool hasDuration() const { return duration_.has_value(); }
    qint64 durationOrZero() const { return duration_.value_or(0); }
    qint64 positionOrZero() const { return position_.value_or(0); }
    double progress() const { return progress(position_, duration_); }
    QString timeText() const { return timeText(position_, duration_); }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    // Seeks to `fraction` of the duration, to the whole millisecond; nothing without a duration.
    Q_INVOKABLE void seekToFraction(double fraction);
    // Stops the sound for good: the page is left.
    void stop();

signals:
    // The file is loaded: duration and position are known.
    void ready();
    // The file could not be loaded (missing, not audio); the player stays unready.
    void failed(const QString& reason);
    void playingChanged();
    void timesChanged();
    // The audio played to its end; the player now stands at the start.
    void completed();

private:
    void onStatus();
    void buildPlayer();
    void setPlaying(bool playing);
    void reload();
    void startPlaying();

    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    QUrl source_;
    bool ready_ = false;
    // Played to the end; the next play loads the file into a fresh player.
    bool atEnd_ = false;
    // A fresh player is loading the file; it plays once loaded when `pendingPlay_`.
    bool reloading_ = false;
    bool pendingPlay_ = false;
    // Where the next start of playing seeks to.
    std::optional<qint64> pendingSeek_;
    bool failed_ = false;
    bool playing_ = false;
    std::optional<qint64> position_;
    std::optional<qint64> duration_;
};

} // namespace senvo
