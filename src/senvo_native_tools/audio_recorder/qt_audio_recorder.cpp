/*
 * Captures 16-bit PCM from a Qt audio source into an AudioFileWriter and feeds the same samples to
 * the level meter. An input is in one of three places: `capture_` while recording, `warm_` while
 * suspended for a later start, or `broken_` after a failure, until it can be released. All
 * failures of a running capture meet in `failCapture`, which leaves either a cut file's path or an
 * error message for the next `stop`. Reads come from the device's signal, the level timer and the
 * points where a capture ends, so each of them may itself end the capture.
 */
#include "qt_audio_recorder.h"

#include "larko_utils/log/log.h"

#include <QAudioSource>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <stdexcept>

namespace senvo {

namespace {

// The text is carried as UTF-8, which is why caught messages are read back with fromUtf8.
std::runtime_error failure(const QString& message) {
    return std::runtime_error(message.toStdString());
}

QString describe(QAudio::Error error) {
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("no error");
    case QAudio::OpenError:
        return QStringLiteral("the audio input could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the audio input stopped delivering audio");
    case QAudio::UnderrunError:
        return QStringLiteral("no audio arrived from the input");
    case QAudio::FatalError:
        return QStringLiteral("the audio system failed");
    }
    return QStringLiteral("unknown audio error");
}

} // namespace

QtAudioRecorder::QtAudioRecorder() {
    levelTimer_.setInterval(std::chrono::milliseconds(75));
    connect(&levelTimer_, &QTimer::timeout, this, [this] {
        // A failed write in this read ends the capture, hence the test of `capture_` afterwards.
        readAvailable(); // the reading covers everything captured up to now
        if (capture_)
            levels_.add(meter_.takeReading());
    });
    connect(&devices_, &QMediaDevices::audioInputsChanged, this,
            &QtAudioRecorder::checkCaptureDevice);
    // Polls the device list in addition to the signal above. `start` sets the timer going, and the
    // check stops it when it finds no capture.
    deviceCheck_.setInterval(std::chrono::milliseconds(200));
    connect(&deviceCheck_, &QTimer::timeout, this, &QtAudioRecorder::checkCaptureDevice);
    levels_.setOnListen([this] { updateLevelTimer(); });
    levels_.setOnCancel([this] { updateLevelTimer(); });
}

QtAudioRecorder::~QtAudioRecorder() {
    // Listeners may be going away with this recorder: nothing is reported from here.
    releaseAll(false);
}

QAudioDevice QtAudioRecorder::resolveDevice(const std::optional<AudioInputDevice>& wanted) {
    const auto inputs = QMediaDevices::audioInputs();
    if (wanted) {
        // A chosen microphone that is missing is an error; the default input is used only when
        // none was chosen.
        for (const auto& device : inputs)
            if (QString::fromUtf8(device.id()) == wanted->id)
                return device;
        throw failure(QStringLiteral("The microphone \"%1\" is not available (device %2)")
                          .arg(wanted->label, wanted->id));
    }
    const auto device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw failure(
            QStringLiteral("No microphone is available: the system reports no audio input device"));
    return device;
}

// Int16 is fixed because `readAvailable` reinterprets the raw bytes as std::int16_t and the writer
// takes just that type.
QAudioFormat QtAudioRecorder::captureFormat(const RecordConfig& config) {
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QtAudioRecorder::Input QtAudioRecorder::openInput(const QAudioDevice& device,
                                                  const QAudioFormat& format) {
    if (!device.isFormatSupported(format))
        throw failure(
            QStringLiteral("The microphone \"%1\" cannot record %2 Hz, %3 channel(s), 16 bit")
                .arg(device.description())
                .arg(format.sampleRate())
                .arg(format.channelCount()));
    Input input;
    input.deviceId = device.id();
    input.source = std::make_unique<QAudioSource>(device, format);
    input.source->setVolume(1.0);
    input.io = input.source->start();
    if (!input.io || input.source->error() != QAudio::NoError ||
        input.source->state() == QAudio::StoppedState) {
        // Taken before the release, which gives up the source.
        const auto error = input.source->error();
        release(input);
        throw failure(QStringLiteral("Cannot open the microphone \"%1\": %2")
                          .arg(device.description(), describe(error)));
    }
    return input;
}

std::optional<QtAudioRecorder::Input> QtAudioRecorder::takeWarmInput(const QAudioDevice& device,
                                                                     const QAudioFormat& format) {
    if (!warm_)
        return std::nullopt;
    // Emptied first, so whichever way this returns, the input is either handed to the caller or
    // released, and `warm_` never refers to it again.
    std::optional<Input> input = std::exchange(warm_, std::nullopt);
    if (input->deviceId != device.id() || warmFormat_ != format || !input->io ||
        input->source->state() != QAudio::SuspendedState) {
        release(*input);
        return std::nullopt;
    }
    detach(*input);
    input->io->readAll(); // audio from before this recording does not belong in it
    input->source->resume();
    // Resuming can fail as opening can. An empty result makes `start` open a new input instead of
    // failing.
    if (!input->io || input->source->error() != QAudio::NoError ||
        input->source->state() == QAudio::StoppedState) {
        release(*input);
        return std::nullopt;
    }
    return input;
}

// Takes ownership. Only an input that really reached the suspended state is kept, in place of any
// earlier one; otherwise it is released here.
void QtAudioRecorder::keepWarm(Input input) {
    if (input.io)
        input.source->suspend();
    if (!input.io || input.source->state() != QAudio::SuspendedState) {
        release(input);
        return;
    }
    if (warm_)
        release(*warm_);
    // A warm source that breaks (its server went away) is not released from Qt's signal, which
    // crashes Qt 6.4; the next start or dispose finds it broken and releases it.
    warm_ = std::move(input);
}

void QtAudioRecorder::detach(const Input& input) {
    disconnect(input.source.get(), nullptr, this, nullptr);
    if (input.io)
        disconnect(input.io.data(), nullptr, this, nullptr);
}

void QtAudioRecorder::release(Input& input) {
    if (!input.source)
        return;
    detach(input);
    stopAndDelete(input);
}

// Touches no member, since `preWarm` also calls it after the recorder has been destroyed.
// `release` is the variant that disconnects from `this` first. Without a source it does nothing,
// so a second call is harmless.
void QtAudioRecorder::stopAndDelete(Input& input) {
    if (!input.source)
        return;
    input.source->stop();
    // May run inside one of the source's own signals: delete it once that has returned.
    input.source.release()->deleteLater();
    input.io.clear();
}

QCoro::Task<> QtAudioRecorder::start(QString path, RecordConfig config) {
    ensureUsable();
    if (capture_)
        throw failure(QStringLiteral("A recording is already running"));
    releaseBroken();
    const auto device = resolveDevice(config.device);
    const auto format = captureFormat(config);
    // Created after the device is resolved, so a missing microphone leaves no file behind, and
    // before the input is opened, so an unwritable path fails without opening one.
    auto writer = std::make_unique<AudioFileWriter>(path, config.encoder, config.sampleRate,
                                                    config.numChannels);
    auto input = takeWarmInput(device, format);
    if (!input) {
        try {
            input = openInput(device, format);
        } catch (...) {
            writer->discard();
            throw;
        }
    }
    // Old results are cleared only once an input is open: a start that fails earlier leaves a
    // previous cut path or failure for the next `stop`.
    failure_.reset();
    cutPath_.reset();
    live_ = false;
    pendingBytes_.clear();
    meter_ = LevelMeter{};
    writer_ = std::move(writer);
    captureFormat_ = format;
    capture_ = std::move(input);
    // Connected after the members are set, because each handler returns at once when it finds no
    // `capture_`.
    connect(capture_->io.data(), &QIODevice::readyRead, this, &QtAudioRecorder::readAvailable);
    connect(capture_->io.data(), &QObject::destroyed, this,
            [this] { failCapture(QStringLiteral("the audio server closed the input")); });
    connect(capture_->source.get(), &QAudioSource::stateChanged, this,
            &QtAudioRecorder::onCaptureStateChanged);
    updateLevelTimer();
    deviceCheck_.start();
    co_return;
}

void QtAudioRecorder::readAvailable() {
    if (!capture_ || !capture_->io || !writer_)
        return;
    // A read may end inside a frame, so the odd bytes wait for the next one. In stereo a frame is
    // 4 bytes: of 10 bytes, 8 are used and 2 are carried over. Without this the channels would
    // shift against each other.
    QByteArray bytes = pendingBytes_ + capture_->io->readAll();
    const qsizetype frameBytes = qsizetype(sizeof(std::int16_t)) * captureFormat_.channelCount();
    const qsizetype usable = bytes.size() - bytes.size() % frameBytes;
    pendingBytes_ = bytes.mid(usable);
    if (usable == 0)
        return;
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
    // The meter counts samples and the writer frames: 8 stereo bytes are 4 samples but 2 frames.
    meter_.add(samples, usable / qsizetype(sizeof(std::int16_t)));
    try {
        writer_->write(samples, usable / frameBytes);
    } catch (const std::exception& e) {
        failCapture(QString::fromUtf8(e.what()));
        return;
    }
    // Set only after a successful write, so a capture whose very first write fails ends as a
    // failure, not as a cut recording.
    if (!live_) {
        live_ = true;
        captureEvents_.add(CaptureEvent::live);
    }
}

// Clearing `live_` while testing it gives one `ended` for each `live`, however many paths come
// through here.
void QtAudioRecorder::reportEnded() {
    if (std::exchange(live_, false) && !captureEvents_.isClosed())
        captureEvents_.add(CaptureEvent::ended);
}

void QtAudioRecorder::onCaptureStateChanged(QAudio::State) {
    if (!capture_)
        return;
    const auto error = capture_->source->error();
    // An underrun is left out on purpose of the list: it means that no audio arrived for a while,
    // and the capture goes on.
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError)
        failCapture(describe(error));
}

// Safe to reach more than once for one breakdown: the first call empties `writer_` and `capture_`,
// and later ones return at the guard. The path is copied first because the writer is gone by the
// time it is needed.
void QtAudioRecorder::failCapture(const QString& reason) {
    if (!capture_ || !writer_)
        return;
    const QString path = writer_->path();
    QString message =
        QStringLiteral("The recording stopped unexpectedly: %1. The audio recorded until "
                       "then is kept in %2")
            .arg(reason, path);
    bool finalised = true;
    try {
        writer_->close();
    } catch (const std::exception& e) {
        finalised = false;
        message += QStringLiteral(" (%1)").arg(QString::fromUtf8(e.what()));
    }
    writer_.reset();
    // Qt is still tearing the source down; stopping or deleting it from here crashes Qt 6.4.
    // It is released with the next stop, start or dispose.
    detach(*capture_);
    broken_ = std::move(capture_);
    // A moved-from optional still holds a value; without the reset the capture would go on testing
    // as running.
    capture_.reset();
    updateLevelTimer();
    larko::logLine(message);
    // What was captured is a valid file: the dictation goes on with it. Without a sample (or a
    // finished file) there is nothing to go on with.
    if (live_ && finalised)
        cutPath_ = path;
    else
        failure_ = message;
    levels_.addError(std::make_exception_ptr(failure(message)));
    if (cutPath_ && !captureEvents_.isClosed())
        captureEvents_.add(CaptureEvent::cut);
    reportEnded();
}

void QtAudioRecorder::checkCaptureDevice() {
    if (!capture_) {
        deviceCheck_.stop();
        return;
    }
    const auto inputs = QMediaDevices::audioInputs();
    const bool listed = std::any_of(inputs.begin(), inputs.end(), [this](const QAudioDevice& d) {
        return d.id() == capture_->deviceId;
    });
    if (listed)
        return;
    readAvailable(); // what the source still holds belongs to the recording
    // The read above may already have failed the capture with its own reason.
    if (capture_)
        failCapture(QStringLiteral("the microphone was disconnected"));
}

QCoro::Task<std::optional<QString>> QtAudioRecorder::stop() {
    // Fetches the last samples before anything is closed. If writing them fails, the capture
    // becomes a cut or failed one, which the checks below then handle in this same call.
    readAvailable();
    releaseBroken();
    // Handed out once: a further `stop` with no new capture returns nothing.
    if (cutPath_)
        co_return std::exchange(cutPath_, std::nullopt);
    if (failure_)
        throw failure(*std::exchange(failure_, std::nullopt));
    if (!capture_)
        co_return std::nullopt;
    Input input = std::move(*capture_);
    capture_.reset();
    auto writer = std::move(writer_);
    updateLevelTimer();
    detach(input);
    if (!disposed_)
        keepWarm(std::move(input));
    else
        release(input);
    try {
        writer->close();
    } catch (...) {
        reportEnded(); // the capture has ended even though its file could not be finalised
        throw;
    }
    // Reported after the close, so a listener that hears `ended` finds the file finalised.
    reportEnded();
    co_return writer->path();
}

QCoro::Task<> QtAudioRecorder::preWarm(RecordConfig config) {
    ensureUsable();
    const auto device = resolveDevice(config.device);
    const auto format = captureFormat(config);
    if (capture_ && capture_->deviceId == device.id())
        co_return; // already open; it is kept warm after the stop
    if (warm_ && warm_->deviceId == device.id() && warmFormat_ == format && warm_->io &&
        warm_->source->state() == QAudio::SuspendedState)
        co_return;
    // Held in a local during the wait, so the loop below needs no member and can go on after the
    // recorder is destroyed.
    auto input = openInput(device, format);
    // Qt corks only an active source, and a source turns active once its audio is read: read
    // (and drop) until then, for at most a second.
    QPointer<QtAudioRecorder> self(this);
    QElapsedTimer waited;
    waited.start();
    // Polled rather than awaited on the device's signal: Qt may delete the device meanwhile.
    while (input.io && input.source->state() != QAudio::ActiveState && waited.elapsed() < 1000) {
        input.io->readAll();
        if (input.source->state() != QAudio::ActiveState)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    if (!self) { // destroyed meanwhile (a failed start's reset, sign-out): `this` is gone
        stopAndDelete(input);
        co_return;
    }
    // `dispose` has already released the inputs it knew, so this one must not be stored any more.
    if (disposed_) {
        release(input);
        co_return;
    }
    warmFormat_ = format;
    // If the wait ran out before the source turned active, `keepWarm` releases it unless
    // suspending works all the same.
    keepWarm(std::move(input));
}

QCoro::Task<QList<AudioInputDevice>> QtAudioRecorder::listInputDevices() {
    QList<AudioInputDevice> devices;
    // The id is converted just as in `resolveDevice`, so one saved from this list matches there.
    for (const auto& device : QMediaDevices::audioInputs())
        devices.append({QString::fromUtf8(device.id()), device.description()});
    co_return devices;
}

// There is one timer for all listeners, so a new interval changes the pace for the earlier ones
// too.
larko::Stream<Amplitude> QtAudioRecorder::streamAmplitude(std::chrono::milliseconds interval) {
    levelTimer_.setInterval(interval);
    return levels_.stream();
}

void QtAudioRecorder::updateLevelTimer() {
    const bool wanted = capture_ && levels_.hasListener();
    if (wanted && !levelTimer_.isActive()) {
        // The meter also collects while nobody listens; clearing it keeps that older audio out of
        // the first reading.
        meter_ = LevelMeter{};
        levelTimer_.start();
    } else if (!wanted) {
        levelTimer_.stop();
    }
}

void QtAudioRecorder::releaseBroken() {
    if (broken_)
        release(*broken_);
    broken_.reset();
}

void QtAudioRecorder::ensureUsable() const {
    if (disposed_)
        throw failure(QStringLiteral("The audio recorder has been disposed"));
}

// The destructor runs this again after a `dispose`; the inputs and the writer are gone by then, so
// only the closing steps repeat.
void QtAudioRecorder::releaseAll(bool report) {
    if (capture_) {
        readAvailable();
        if (writer_) {
            try {
                writer_->close();
            } catch (const std::exception& e) {
                larko::logLine(QStringLiteral("Error finishing the recording: %1")
                                   .arg(QString::fromUtf8(e.what())));
            }
            writer_.reset();
        }
        // The read may have failed the capture and moved its input to `broken_`, which is released
        // below.
        if (capture_)
            release(*capture_);
        capture_.reset();
        if (report)
            reportEnded();
    }
    releaseBroken();
    if (warm_)
        release(*warm_);
    warm_.reset();
    levelTimer_.stop();
    levels_.close();
    // Both callbacks hold a bare `this`, so they are taken off the stream here.
    levels_.setOnListen({});
    levels_.setOnCancel({});
    captureEvents_.close();
}

QCoro::Task<> QtAudioRecorder::dispose() {
    if (!disposed_) {
        // Set before the release, and checked by `preWarm` when it resumes from its wait. A second
        // `dispose` does nothing.
        disposed_ = true;
        releaseAll(true);
    }
    co_return;
}

PlatformAudioRecorderFactory qtAudioRecorderFactory() {
    return [] { return std::make_unique<QtAudioRecorder>(); };
}

} // namespace senvo
