#pragma once

#include "senvo_native_tools/audio_recorder/stopwatch.h"

#include <chrono>

namespace senvo {

// A clock that moves only when a test says so: recordings last exactly as long as a test wants.
class ManualClock final : public Clock {
public:
    std::chrono::microseconds now() const override { return time; }
    void advance(std::chrono::microseconds by) { time += by; }

    std::chrono::microseconds time{1'000'000};
};

} // namespace senvo
