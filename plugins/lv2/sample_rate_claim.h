#pragma once

#include <cstdint>
#include <string>

// The engine has one sample rate for the whole process (dsp/globals.h): a
// plugin instance claims it while it lives. The first live instance sets
// it; another at the same rate shares it; one at another rate is refused
// with a message, instead of rendering everything at the wrong rate.
class SampleRateClaim {
public:
    SampleRateClaim() = default;
    SampleRateClaim(const SampleRateClaim&) = delete;
    SampleRateClaim& operator=(const SampleRateClaim&) = delete;
    ~SampleRateClaim();

    // Claims rate (samples per second, a whole number from 8000 to 192000);
    // false with *message when it cannot be had.
    bool Claim(double rate, std::string* message);
    // The claimed rate, 0 before a successful Claim.
    int32_t Rate() const { return held; }

private:
    int32_t held = 0;
};
