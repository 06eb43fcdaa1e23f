#pragma once

#include <cmath>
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

    // Inline: the equalizer calls it per section per sample.
    double Process(float x) {
        Prepare();
        return Step(x);
    }

    // The coefficients a dirty section computes on its next sample, computed
    // now: for an owner that runs the section on every sample of a block,
    // with settings that hold still, then calls Step.
    void Prepare() {
        if (dirty) {
            ComputeCoefficients();
            dirty = false;
        }
    }

    // Process for a section that is not dirty.
    double Step(float x) {
        const double y = double(b1) * x1 + double(b0) * x + double(b2) * x2 - double(a1) * y1 - double(a2) * y2;
        x2 = x1;
        x1 = x;
        // Flush a tiny previous output as it moves into y2 so silence never
        // decays into denormals.
        if (std::fabs(y1) <= 1e-7f) y1 = 0.0f;
        y2 = y1;
        y1 = float(y);
        return y;
    }

private:
    void ComputeCoefficients();

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;  // divided by a0
    float x1 = 0.0f, x2 = 0.0f;                                   // previous inputs
    float y1 = 0.0f, y2 = 0.0f;                                   // previous outputs
};
