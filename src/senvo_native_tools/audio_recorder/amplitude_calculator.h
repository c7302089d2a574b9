#pragma once

#include <deque>

namespace senvo {

// Turns level readings in dBFS into a smoothed level between 0 and 1 for the level meter:
// −60 dBFS and below are 0, 0 dBFS and above are 1, linear between. From the third value on,
// the newest level is blended with the two earlier smoothed ones (0.6 / 0.3 / 0.1), so the meter
// moves without flicker.
class AmplitudeCalculator {
public:
    static constexpr double floorDbfs = -60.0;
    static constexpr std::size_t historyLimit = 200;

    double addValue(double dbfs);

    // The last results, oldest first; at most historyLimit of them.
    const std::deque<double>& values() const { return values_; }

private:
    std::deque<double> values_;
};

} // namespace senvo
