/*
 * Decodes audio held in memory to 16-bit samples of one channel and turns them into text with one
 * of two recognisers. decodeAudio gives libsndfile callbacks that share one MemoryFile cursor, and
 * its DecodedAudio is what transcribe takes. One recogniser only formats the duration, the other
 * runs pocketsphinx over the samples.
 */
#include "recogniser.h"

#include <sndfile.h>

#include <pocketsphinx.h>

#include <cstring>
#include <vector>

namespace {

// libsndfile reads from a byte array through its virtual I/O.
struct MemoryFile {
    // Borrowed, so the array must outlive the SNDFILE reading through it.
    const QByteArray* bytes;
    sf_count_t position = 0;
};

sf_count_t length(void* user) {
    return static_cast<MemoryFile*>(user)->bytes->size();
}
sf_count_t seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? f->position
                                                 : f->bytes->size();
    // With 100 bytes, SEEK_END and offset -10 give 90. A target of 100 is accepted as end of file;
    // 101 or -1 fails and leaves the position unchanged.
    const sf_count_t target = base + offset;
    if (target < 0 || target > f->bytes->size())
        return -1;
    f->position = target;
    return f->position;
}
sf_count_t read(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // At position 90 of 100, a request for 4096 bytes copies 10; at the end it returns 0. This
    // relies on seek keeping the position within the array.
    const sf_count_t n = std::min<sf_count_t>(count, f->bytes->size() - f->position);
    std::memcpy(out, f->bytes->constData() + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}
sf_count_t write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t tell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

class DurationRecogniser : public Recogniser {
public:
    QString model() const override { return QStringLiteral("senvo-devserver-duration"); }
    QString transcribe(const DecodedAudio& audio) override {
        return QStringLiteral("Aufnahme von %1 Sekunden").arg(audio.seconds, 0, 'f', 2);
    }
};

class PocketsphinxRecogniser : public Recogniser {
public:
    PocketsphinxRecogniser() {
        const QByteArray model = QByteArrayLiteral(MODELDIR) + "/en-us/en-us";
        const QByteArray lm = QByteArrayLiteral(MODELDIR) + "/en-us/en-us.lm.bin";
        const QByteArray dict = QByteArrayLiteral(MODELDIR) + "/en-us/cmudict-en-us.dict";
        // The trailing nullptr ends the variadic argument list.
        config_ =
            cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.constData(), "-lm", lm.constData(),
                        "-dict", dict.constData(), "-logfn", "/dev/null", nullptr);
        if (!config_ || !(decoder_ = ps_init(config_)))
            throw std::runtime_error("pocketsphinx could not load its en-us model");
    }
    ~PocketsphinxRecogniser() override {
        ps_free(decoder_);
        cmd_ln_free_r(config_);
    }
    QString model() const override { return QStringLiteral("pocketsphinx-en-us"); }
    QString transcribe(const DecodedAudio& audio) override {
        // Nothing here resamples, so any other rate is refused.
        if (audio.sampleRate != 16000)
            throw AudioRejected("the recogniser needs 16 kHz audio");
        ps_start_utt(decoder_);
        // The length counts samples, not bytes: 32000 bytes are 16000 samples, one second. FALSE
        // keeps the search on, and TRUE says this is the whole utterance.
        ps_process_raw(decoder_, reinterpret_cast<const int16*>(audio.monoPcm16.constData()),
                       static_cast<size_t>(audio.monoPcm16.size() / 2), FALSE, TRUE);
        ps_end_utt(decoder_);
        int32 score = 0;
        const char* hypothesis = ps_get_hyp(decoder_, &score);
        // A null hypothesis becomes an empty string, not an error.
        return hypothesis ? QString::fromUtf8(hypothesis) : QString();
    }

private:
    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* decoder_ = nullptr;
};

} // namespace

DecodedAudio decodeAudio(const QByteArray& bytes) {
    SF_VIRTUAL_IO io{length, seek, read, write, tell};
    MemoryFile file{&bytes};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    // There is no handle after a failed open, so the error text is asked for with nullptr.
    if (!sf)
        throw AudioRejected(std::string("file is not audio: ") + sf_strerror(nullptr));
    DecodedAudio audio;
    audio.sampleRate = info.samplerate;
    audio.channels = info.channels;
    audio.seconds = info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
    std::vector<short> frame(static_cast<size_t>(std::max(info.channels, 1)) * 4096);
    sf_count_t got = 0;
    // Samples are interleaved: in stereo, frame 3 starts at index 6. Its first sample is kept and
    // other channels are dropped, not mixed.
    while ((got = sf_readf_short(sf, frame.data(), 4096)) > 0)
        for (sf_count_t i = 0; i < got; ++i)
            audio.monoPcm16.append(
                reinterpret_cast<const char*>(&frame[static_cast<size_t>(i * info.channels)]), 2);
    sf_close(sf);
    return audio;
}

std::unique_ptr<Recogniser> makeDurationRecogniser() {
    return std::make_unique<DurationRecogniser>();
}
std::unique_ptr<Recogniser> makePocketsphinxRecogniser() {
    return std::make_unique<PocketsphinxRecogniser>();
}
