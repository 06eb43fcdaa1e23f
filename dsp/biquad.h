#pragma once

#include <cstdint>

enum class BiquadType : int32_t { LowPass = 0, HighPass = 1, Peaking = 2 };

// Second-order section (low-pass, high-pass, peaking). The owner writes the
// settings and sets `dirty`; the coefficients follow on the next sample.
class Biquad {
public:
    bool dirty = true;
    BiquadType type = BiquadType::LowPass;
    float frequency = 1000.0f;  // Hz: corner, or centre for Peaking
    float q = 1.0f;
    float gain = 0.0f;  // dB, Peaking only

    double Process(float x);

private:
    void ComputeCoefficients();

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;  // divided by a0
    float x1 = 0.0f, x2 = 0.0f;                                   // previous inputs
    float y1 = 0.0f, y2 = 0.0f;                                   // previous outputs
};
