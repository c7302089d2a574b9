/*
 * Plays two short WAV cues from memory. Preparing reads both resources and fills one slot per cue
 * with format and samples; playing checks the slot and queues the real start on the event loop,
 * where the slot's sink is made or reused. Each sink pulls its data from the buffer in the same
 * slot, so it is stopped before that buffer changes. A cue that could not be decoded keeps empty
 * samples and stays silent, with a log line as the only sign.
 */
#include "qt_sound_cue_player.h"

#include "larko_utils/log/log.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>

#include <stdexcept>

namespace senvo {

namespace {

// The format and samples of a 16-bit PCM WAV file.
std::pair<QAudioFormat, QByteArray> decodeWav(const QByteArray& wav) {
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        throw std::runtime_error("not a WAV file");
    QAudioFormat format;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(wav.constData() + at + 4));
        const qsizetype body = at + 8;
        // The loop condition keeps `body` within the file, so the bytes left are never negative,
        // and comparing with them avoids a sum that could overflow.
        if (size > wav.size() - body)
            throw std::runtime_error("a WAV chunk runs past the end of the file");
        if (id == "fmt " && size >= 16) {
            const auto encoding = qFromLittleEndian<quint16>(wav.constData() + body);
            const auto bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
            if (encoding != 1 || bits != 16)
                throw std::runtime_error("only 16-bit PCM WAV files are played");
            format.setChannelCount(qFromLittleEndian<quint16>(wav.constData() + body + 2));
            format.setSampleRate(int(qFromLittleEndian<quint32>(wav.constData() + body + 4)));
            format.setSampleFormat(QAudioFormat::Int16);
        } else if (id == "data" && format.isValid()) {
            // Samples count only after a valid format; a data chunk that comes earlier is skipped
            // like an unknown one.
            return {format, wav.mid(body, size)};
        }
        // Chunks are padded to an even length: a 5-byte chunk with its body at 20 puts the next
        // header at 26, not 25.
        at = body + size + (size & 1);
    }
    throw std::runtime_error("a WAV file without format or samples");
}

std::size_t indexOf(SoundCue cue) {
    return cue == SoundCue::start ? 0 : 1;
}

} // namespace

// Members are destroyed in reverse order, so the sink goes before the reader it pulls from.
struct QtSoundCuePlayer::Sound {
    QAudioFormat format;
    QByteArray pcm;
    QBuffer reader;
    std::unique_ptr<QAudioSink> sink;
    QByteArray outputId; // the output the sink was made for
};

QtSoundCuePlayer::QtSoundCuePlayer() {
    for (auto& sound : sounds_)
        sound = std::make_unique<Sound>();
}

QtSoundCuePlayer::~QtSoundCuePlayer() {
    for (auto& sound : sounds_)
        if (sound->sink)
            sound->sink->stop();
}

QUrl QtSoundCuePlayer::soundUrl(SoundCue cue) {
    return QUrl(cue == SoundCue::start ? QStringLiteral("qrc:/senvo/sound_cues/start.wav")
                                       : QStringLiteral("qrc:/senvo/sound_cues/stop.wav"));
}

void QtSoundCuePlayer::prepare() {
    // The flag is set before loading, so a file that failed is not tried again at each play.
    if (std::exchange(prepared_, true))
        return;
    for (const SoundCue cue : {SoundCue::start, SoundCue::stop}) {
        Sound& sound = *sounds_[indexOf(cue)];
        const QString path = soundUrl(cue).toString().mid(3); // ":/senvo/…"
        QFile file(path);
        try {
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            // Assigned only once decoding has succeeded: after a throw `pcm` is still empty, which
            // is what `play` tests. The catch sits inside the loop, so one bad file does not cost
            // the other cue.
            std::tie(sound.format, sound.pcm) = decodeWav(file.readAll());
        } catch (const std::exception& e) {
            larko::logLine(QStringLiteral("The sound cue %1 cannot be played: %2")
                               .arg(path, QString::fromUtf8(e.what())));
        }
    }
}

void QtSoundCuePlayer::play(SoundCue cue) {
    prepare();
    Sound& sound = *sounds_[indexOf(cue)];
    if (sound.pcm.isEmpty())
        return;
    // The lambda refers into `sounds_`; with `this` as its context, Qt discards the call if the
    // player is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, &sound] { start(sound); }, Qt::QueuedConnection);
}

void QtSoundCuePlayer::start(Sound& sound) {
    // The output chosen for an earlier cue may no longer be the system's default.
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull())
        return;
    // A sink stays bound to the device it was made for, so a changed default output needs a new
    // one.
    if (!sound.sink || output.id() != sound.outputId) {
        if (sound.sink)
            sound.sink->stop();
        sound.sink = std::make_unique<QAudioSink>(output, sound.format);
        sound.outputId = output.id();
    }
    // A cue still sounding is cut off and starts over. The reader must be closed before `setData`,
    // which QBuffer ignores while open, and reopening it puts the position back to the first
    // sample.
    sound.sink->stop();
    sound.reader.close();
    sound.reader.setData(sound.pcm);
    sound.reader.open(QIODevice::ReadOnly);
    sound.sink->start(&sound.reader);
    if (sound.sink->error() != QAudio::NoError)
        larko::logLine(
            QStringLiteral("A sound cue could not be played on %1").arg(output.description()));
}

} // namespace senvo
