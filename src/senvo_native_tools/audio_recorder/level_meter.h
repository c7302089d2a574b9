#pragma once

#include "record_config.h"

#include <cstdint>

namespace senvo {

// Accumulates the samples of one level interval. `current` is the RMS level of the interval's
// samples and `max` its peak sample, both as 20·log10(x / 32768): a full-scale square wave reads
// 0 dBFS, a full-scale sine −3 dBFS. Digital silence and an interval without samples read the
// floor.
class LevelMeter {
public:
    static constexpr double floorDbfs = -160.0;

    void add(const std::int16_t* samples, std::int64_t count);
    // The reading of everything added since the last one; starts the next interval.
    Amplitude takeReading();

    static double toDbfs(double magnitude);

private:
    double sumOfSquares_ = 0;
    std::int64_t count_ = 0;
    int peak_ = 0;
};

} // namespace senvo
