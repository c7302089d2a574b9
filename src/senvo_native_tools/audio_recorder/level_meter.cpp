/*
 * Sums squares and tracks the peak across any number of `add` calls until `takeReading` turns them
 * into dBFS and clears them.
 */
#include "level_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace senvo {

void LevelMeter::add(const std::int16_t* samples, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        const int s = samples[i];
        // As an int, −32768 has a positive absolute value, 32768, which reads exactly 0 dBFS.
        sumOfSquares_ += double(s) * s;
        peak_ = std::max(peak_, std::abs(s));
    }
    count_ += count;
}

Amplitude LevelMeter::takeReading() {
    Amplitude reading{floorDbfs, floorDbfs};
    if (count_ > 0)
        reading = {toDbfs(std::sqrt(sumOfSquares_ / double(count_))), toDbfs(peak_)};
    *this = LevelMeter{};
    return reading;
}

double LevelMeter::toDbfs(double magnitude) {
    if (magnitude <= 0)
        return floorDbfs;
    return std::max(floorDbfs, 20.0 * std::log10(magnitude / 32768.0));
}

} // namespace senvo
