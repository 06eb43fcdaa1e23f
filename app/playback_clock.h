#pragma once

#include <cstdint>
#include <string>

// The elapsed song time that real-time playback shows. What is rendered is
// heard one ring length (a second, unless the player was given another)
// later, so the clock counts from one ring length after switch-on.
class PlaybackClock {
public:
    static constexpr double kRingSeconds = 1.0;

    // A steady millisecond counter that wraps around at 2^32.
    static uint32_t Now();
    // Song time in seconds at counter value `now` for playback switched on
    // at `start`; 0 during the first ring length. Correct across the wrap.
    static double Seconds(uint32_t start, uint32_t now, double ringSeconds = kRingSeconds);
    // "\r m:ss.hh": whole hundredths, truncated.
    static std::string Text(double seconds);
};
