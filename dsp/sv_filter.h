#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dsp/globals.h"
#include "dsp/lane_ops.h"
#include "dsp/pi.h"
#include "dsp/sine.h"

enum class SvFilterType : int32_t { Low = 0, High = 1, Band = 2, Notch = 3 };

// Chamberlin state-variable filter run at twice the sample rate. The owner
// writes type, frequency and damping; they apply from the next Process call.
//
// V is a double (SvFilter, whose stored fields are floats) or a lane type
// (dsp/lane_math.h) whose lanes are several voices' filters, their stored
// fields held as doubles rounded to float: the same source, the same bits
// in every lane.
template <typename V>
class BasicSvFilter {
public:
    // A 32-bit field: a float, or lanes of values rounded to float.
    using Stored = std::conditional_t<std::is_same_v<V, double>, float, V>;

    static constexpr double kHighestFrequencyRatio = 0.46;  // of the sample rate: the coefficient stays below 1

    SvFilterType type = SvFilterType::Low;  // any other value acts as Low
    Stored frequency = 20.0f;               // Hz
    float damping = 1.0f;                   // inverse resonance; 0 is undamped

    V Process(Stored x) {
        return Process(x, [](V a) { return Sin(a); });
    }

    // The same, taking the coefficient's sine from sine(argument), which must
    // return exactly Sin's value (a SineMemo's Sin, say).
    template <typename Sine>
    V Process(Stored x, Sine&& sine) {
        // The coefficient follows the frequency on every call; the sine is
        // recomputed only when the frequency (or the rate) has changed (in
        // any lane: the others get their own coefficient again).
        if (AnyOf(V(frequency) != V(coefFrequency)) || globalSampleRate != coefRate) {
            coefFrequency = frequency;
            coefRate = globalSampleRate;
            // Above about 0.46 of the rate the coefficient passes 1 and the
            // loop grows without bound: a filter opened to 20 kHz at 32 kHz or
            // below would turn any input into full-scale noise. The top is
            // held where 20 kHz sits at 44.1 kHz, which leaves every rate
            // from 44.1 kHz up as it was.
            const double top = kHighestFrequencyRatio * globalSampleRate;
            const V hz = Select(V(frequency) > V(top), V(top), V(frequency));
            freqCoef = Round(1.5 * sine(hz * kPi * 0.5 / globalSampleRate));
        }
        dampCoef = damping;
        const V r1 = V(Round(Step(Round((V(lastInput) + V(x)) * 0.5))));
        const V r2 = Step(x);
        lastInput = x;
        return (r2 + r1) * 0.5 + kTiny;
    }

    // The state, for the lanes of several filters to be loaded and put back.
    Stored lastInput = 0.0f;
    Stored low = 0.0f;
    Stored band = 0.0f;
    Stored freqCoef = 0.0f;
    float dampCoef = 0.0f;
    Stored coefFrequency = std::nanf("");  // the frequency freqCoef was computed for
    double coefRate = 0.0;                 // and the sample rate

private:
    static constexpr double kTiny = double(1e-20f);  // keeps the states off denormals

    static Stored Round(V x) {
        if constexpr (std::is_same_v<V, double>) {
            return float(x);
        } else {
            return ToFloat(x);
        }
    }

    V Step(Stored v) {
        low = Round(V(low) + V(freqCoef) * V(band) + kTiny);
        const V high = double(dampCoef) * (V(v) - V(band)) - V(low) + kTiny;
        band = Round(V(band) + V(freqCoef) * high + kTiny);
        switch (type) {
            case SvFilterType::High: return high;
            case SvFilterType::Band: return band;
            case SvFilterType::Notch: return high + V(low);
            default: return low;
        }
    }
};

using SvFilter = BasicSvFilter<double>;
