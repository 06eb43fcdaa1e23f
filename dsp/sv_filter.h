#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/globals.h"
#include "dsp/pi.h"
#include "dsp/sine.h"

enum class SvFilterType : int32_t { Low = 0, High = 1, Band = 2, Notch = 3 };

// Chamberlin state-variable filter run at twice the sample rate. The owner
// writes type, frequency and damping; they apply from the next Process call.
class SvFilter {
public:
    static constexpr double kHighestFrequencyRatio = 0.46;  // of the sample rate: the coefficient stays below 1

    SvFilterType type = SvFilterType::Low;  // any other value acts as Low
    float frequency = 20.0f;                // Hz
    float damping = 1.0f;                   // inverse resonance; 0 is undamped

    double Process(float x) {
        return Process(x, [](double a) { return Sin(a); });
    }

    // The same, taking the coefficient's sine from sine(argument), which must
    // return exactly Sin's value (a SineMemo's Sin, say).
    template <typename Sine>
    double Process(float x, Sine&& sine) {
        // The coefficient follows the frequency on every call; the sine is
        // recomputed only when the frequency (or the rate) has changed.
        if (frequency != coefFrequency || globalSampleRate != coefRate) {
            coefFrequency = frequency;
            coefRate = globalSampleRate;
            // Above about 0.46 of the rate the coefficient passes 1 and the
            // loop grows without bound: a filter opened to 20 kHz at 32 kHz or
            // below would turn any input into full-scale noise. The top is
            // held where 20 kHz sits at 44.1 kHz, which leaves every rate
            // from 44.1 kHz up as it was.
            const double top = kHighestFrequencyRatio * globalSampleRate;
            const double hz = frequency > top ? top : double(frequency);
            freqCoef = float(1.5 * sine(hz * kPi * 0.5 / globalSampleRate));
        }
        dampCoef = damping;
        const float r1 = float(Step(float((double(lastInput) + x) * 0.5f)));
        const double r2 = Step(x);
        lastInput = x;
        return (r2 + r1) * 0.5f + 1e-20f;
    }

private:
    double Step(float v) {
        low = float(low + double(freqCoef) * band + 1e-20f);
        const double high = dampCoef * (double(v) - band) - low + 1e-20f;
        band = float(band + freqCoef * high + 1e-20f);
        switch (type) {
            case SvFilterType::High: return high;
            case SvFilterType::Band: return band;
            case SvFilterType::Notch: return high + low;
            default: return low;
        }
    }

    float lastInput = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float freqCoef = 0.0f;
    float dampCoef = 0.0f;
    float coefFrequency = std::nanf("");  // the frequency freqCoef was computed for
    double coefRate = 0.0;                // and the sample rate
};
