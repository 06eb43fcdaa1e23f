#pragma once

#include <cmath>
#include <cstddef>

#include "dsp/curves.h"
#include "dsp/globals.h"
#include "dsp/lane_math.h"
#include "dsp/lane_ops.h"
#include "dsp/pi.h"
#include "dsp/sine.h"

// Band-limited sawtooth/pulse: one sinc pulse per period (plus, for the
// pulse, a negative one shifted by the width) into a leaky integrator.
// The pulses are cut at the period boundaries, without a window.
//
// V is a double (SincOscillator, one voice's oscillator) or a lane type
// (dsp/lane_math.h), whose lanes are the oscillators of several voices
// stepped together: the same source, and the same bits in every lane. Where
// the scalar code branches, lanes take both ways and pick by mask.
template <typename V>
struct BasicSincOscillator {
    V phase = 0.0;       // samples into the current period; wraps at the period
    V integrator = 0.0;  // leaky integrator state, also the output

    // shape: 0 sawtooth .. 1 pulse; width: offset of the negative pulse train
    // as a fraction of the period; pitch in semitones (69 = 440 Hz).
    V NextSample(float shape, float width, V pitch) {
        if (AnyOf(pitch != cachedPitch) || globalSampleRate != cachedRate) Retune(pitch);
        // The shifted pulse is taken from the phase before this step.
        const V shifted = double(width) * period + phase;
        phase = Wrap(phase + 1.0, period);
        const V sum = Sinc(phase - half) + (1.0 - shape) * drift + 0.998 * integrator;
        // A sawtooth weighs the shifted pulse by 0. When that pulse is finite
        // (its position is) the product is a zero, and subtracting a zero
        // from a finite non-zero sum returns the sum itself: skip it then.
        const auto plain = And(And(sum != V(0.0), IsFinite(sum)), IsFinite(shifted));
        if (shape == 0.0f && AllOf(plain)) {
            integrator = sum;
        } else {
            const V full = sum - double(shape) * Sinc(Wrap(shifted, period) - half);
            integrator = shape == 0.0f ? Select(plain, sum, full) : full;
        }
        return integrator;
    }

    // fmod(x, m), the remainder with the sign of x, without the division
    // where the answer is plain: for |x| < m fmod returns x itself; for
    // m <= x < 2m the quotient is 1 and fmod returns x - m, which is exact
    // (x lies within a factor 2 of m, so the difference is representable),
    // as fmod's result always is, so both give the same bits. Everything
    // else (a second period, m not positive, NaN) goes to fmod.
    static V Wrap(V x, V m) {
        const auto inside = (x > -m) & (x < m);
        const auto once = (x >= m) & (x < m + m);
        if (AllOf(inside)) return x;
        const auto plain = inside | once;
        const V wrapped = Select(inside, x, x - m);
        if (AllOf(plain)) return wrapped;
        return Select(plain, wrapped, MapLanes(Not(plain), x, m, lane_math_detail::FmodOne));
    }

    // The period depends only on the pitch, which mostly holds still: the
    // power of two behind it is recomputed only when the pitch changes.
    // Lanes whose pitch held still get their own values again.
    void Retune(V pitch) {
        cachedPitch = pitch;
        cachedRate = globalSampleRate;
        half = globalSampleRate * 0.5 / NoteToFrequency(pitch);  // samples
        period = 2.0 * half;
        // Cancels the integrated pulse train's average, leaving no DC.
        drift = -0.498 / half;
    }

    V cachedPitch = std::nan("");
    double cachedRate = 0.0;
    V half = 0.0;    // half the period, samples
    V period = 0.0;  // samples
    V drift = 0.0;

private:
    // sin(pi x) / (pi x), 1 at the centre.
    static V Sinc(V x) {
        const auto centre = (x >= V(-1e-7)) & (x <= V(1e-7));
        if (AllOf(centre)) return 1.0;
        return Select(centre, V(1.0), Sin(kPi * x) / (kPi * x));
    }
};

using SincOscillator = BasicSincOscillator<double>;
