#pragma once

#include <cmath>

#include "dsp/curves.h"
#include "dsp/globals.h"
#include "dsp/pi.h"
#include "dsp/sine.h"

// Band-limited sawtooth/pulse: one sinc pulse per period (plus, for the
// pulse, a negative one shifted by the width) into a leaky integrator.
// The pulses are cut at the period boundaries, without a window.
struct SincOscillator {
    double phase = 0.0;       // samples into the current period; wraps at the period
    double integrator = 0.0;  // leaky integrator state, also the output

    // shape: 0 sawtooth .. 1 pulse; width: offset of the negative pulse train
    // as a fraction of the period; pitch in semitones (69 = 440 Hz).
    double NextSample(float shape, float width, double pitch) {
        if (pitch != cachedPitch || globalSampleRate != cachedRate) Retune(pitch);
        // The shifted pulse is taken from the phase before this step.
        const double shifted = width * period + phase;
        phase = Wrap(phase + 1.0, period);
        const double sum = Sinc(phase - half) + (1.0 - shape) * drift + 0.998 * integrator;
        // A sawtooth weighs the shifted pulse by 0. When that pulse is finite
        // (its position is) the product is a zero, and subtracting a zero
        // from a finite non-zero sum returns the sum itself: skip it then.
        if (shape == 0.0f && sum != 0.0 && std::isfinite(sum) && std::isfinite(shifted)) {
            integrator = sum;
        } else {
            integrator = sum - shape * Sinc(Wrap(shifted, period) - half);
        }
        return integrator;
    }

    // fmod(x, m), the remainder with the sign of x, without the division
    // where the answer is plain: for |x| < m fmod returns x itself; for
    // m <= x < 2m the quotient is 1 and fmod returns x - m, which is exact
    // (x lies within a factor 2 of m, so the difference is representable),
    // as fmod's result always is, so both give the same bits. Everything
    // else (a second period, m not positive, NaN) goes to fmod.
    static double Wrap(double x, double m) {
        if (x > -m && x < m) return x;
        if (x >= m && x < m + m) return x - m;
        return std::fmod(x, m);
    }

private:
    // The period depends only on the pitch, which mostly holds still: the
    // power of two behind it is recomputed only when the pitch changes.
    void Retune(double pitch) {
        cachedPitch = pitch;
        cachedRate = globalSampleRate;
        half = globalSampleRate * 0.5 / NoteToFrequency(pitch);  // samples
        period = 2.0 * half;
        // Cancels the integrated pulse train's average, leaving no DC.
        drift = -0.498 / half;
    }

    double cachedPitch = std::nan("");
    double cachedRate = 0.0;
    double half = 0.0;    // half the period, samples
    double period = 0.0;  // samples
    double drift = 0.0;

    // sin(pi x) / (pi x), 1 at the centre.
    static double Sinc(double x) {
        if (x >= -1e-7 && x <= 1e-7) return 1.0;
        return Sin(kPi * x) / (kPi * x);
    }
};
