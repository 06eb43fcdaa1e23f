#pragma once

#include <array>
#include <cstdint>

// Levels of one stereo signal in the engine's scale (1 is full scale, which
// the 16-bit output writes as 32767): peak, RMS, DC offset and how many
// values the 16-bit conversion clamps. Fed one sample frame at a time.
class TrackMeter {
public:
    void Add(double left, double right) {
        Channel(0, left);
        Channel(1, right);
        ++frames;
    }

    // 20 log10 of the level; -infinity for silence.
    double PeakDb() const;
    double RmsDb() const;
    // Whether every value rounds to 0 in the 16-bit output (the engine's
    // guards against denormal numbers leave traces far below that). A
    // clamped value (a NaN or an infinity among them) is never silence.
    bool Silent() const { return clamped == 0 && peak * 32767.0 < 0.5; }
    // The larger of the two channels' means, signed, in full scale.
    double DcOffset() const;

    double peak = 0.0;             // largest magnitude
    double sumOfSquares = 0.0;     // over both channels
    std::array<double, 2> sums{};  // per channel, for the DC offset
    int64_t clamped = 0;           // values beyond the 16-bit rails
    int64_t frames = 0;

private:
    void Channel(int32_t c, double x);
};
