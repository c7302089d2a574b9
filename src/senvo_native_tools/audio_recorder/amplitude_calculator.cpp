/*
 * Scales each dBFS reading to 0..1 and replaces the newest history entry with its blend.
 */
#include "amplitude_calculator.h"

#include <algorithm>

namespace senvo {

double AmplitudeCalculator::addValue(double dbfs) {
    const double x = std::min(dbfs, 0.0);
    const double level = x > floorDbfs ? (x - floorDbfs) / -floorDbfs : 0.0;
    values_.push_back(level);
    if (values_.size() > historyLimit)
        values_.pop_front();
    if (values_.size() < 3)
        return level;
    const auto n = values_.size();
    // After results 0 and 0.5, a raw level of 1 gives 0.6 + 0.15 + 0 = 0.75.
    const double smoothed = 0.6 * values_[n - 1] + 0.3 * values_[n - 2] + 0.1 * values_[n - 3];
    values_.back() = smoothed;
    return smoothed;
}

} // namespace senvo
