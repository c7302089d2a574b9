// Writes the dictation's sound cues as 16-bit mono PCM WAV files, run at build time:
//   cue_sound_writer <start.wav> <stop.wav>
// Each cue is a short sine blip, quiet (peak -20 dBFS) and with a smooth fade in and out so it
// neither clicks nor startles: a higher one when the microphone goes live, a lower one at the end.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int sampleRate = 48000;
constexpr double peak = 0.1; // -20 dBFS
constexpr double lengthMs = 90;
constexpr double fadeInMs = 10;
constexpr double fadeOutMs = 40;

std::vector<std::int16_t> blip(double frequency) {
    const int count = int(sampleRate * lengthMs / 1000);
    const int fadeIn = int(sampleRate * fadeInMs / 1000);
    const int fadeOut = int(sampleRate * fadeOutMs / 1000);
    std::vector<std::int16_t> samples(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        // Raised-cosine ramps: zero at both ends, no step anywhere.
        double gain = 1.0;
        if (i < fadeIn)
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * i / fadeIn);
        else if (i >= count - fadeOut)
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * (count - 1 - i) / fadeOut);
        const double value =
            peak * gain * std::sin(2 * std::numbers::pi * frequency * i / sampleRate);
        samples[std::size_t(i)] = std::int16_t(std::lround(value * 32767));
    }
    return samples;
}

void put(std::FILE* file, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        std::fputc(int((value >> (8 * i)) & 0xff), file);
}

bool writeWav(const char* path, const std::vector<std::int16_t>& samples) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    std::fputs("RIFF", file);
    put(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    put(file, 16, 4);             // format chunk size
    put(file, 1, 2);              // PCM
    put(file, 1, 2);              // mono
    put(file, sampleRate, 4);     // frames per second
    put(file, sampleRate * 2, 4); // bytes per second
    put(file, 2, 2);              // bytes per frame
    put(file, 16, 2);             // bits per sample
    std::fputs("data", file);
    put(file, dataBytes, 4);
    for (const std::int16_t sample : samples)
        put(file, std::uint16_t(sample), 2);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cue_sound_writer <start.wav> <stop.wav>\n");
        return 2;
    }
    // A5 for "live", D5 (a fifth lower) for "ended".
    if (!writeWav(argv[1], blip(880.0)) || !writeWav(argv[2], blip(587.33))) {
        std::perror("cue_sound_writer");
        return 1;
    }
    return 0;
}
