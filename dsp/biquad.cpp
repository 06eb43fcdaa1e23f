/*
 * Works out the section's coefficients from frequency, q and gain by type, each divided by a0 and
 * kept as float; Prepare calls it only while the section is dirty.
 */
#include "dsp/biquad.h"

#include "dsp/globals.h"
#include "dsp/powers.h"
#include "dsp/sine.h"

void Biquad::ComputeCoefficients() {
    double w = frequency * double(6.283184f) / globalSampleRate;
    double alpha = Sin(w) / (2.0 * q);
    if (type == BiquadType::Peaking) {
        // Only the peaking branch rounds w and alpha to float, after Sin has already used the
        // unrounded w.
        w = float(w);
        alpha = float(alpha);
        // a is 10^(gain/40): 0 dB gives a = 1, so b0 = 1, b1 = a1 and b2 = a2, a flat section.
        const double a = Exp10(gain * double(0.025f));
        const double cosW = Cos(w);
        const double a0 = 1.0 + alpha / a;
        b0 = float((1.0 + alpha * a) / a0);
        b1 = float(-2.0 * cosW / a0);
        b2 = float((1.0 - alpha * a) / a0);
        a1 = float(-2.0 * cosW / a0);
        a2 = float((1.0 - alpha / a) / a0);
        return;
    }
    const double cosW = Cos(w);
    const double a0 = 1.0 + alpha;
    if (type == BiquadType::HighPass) {
        b0 = float((1.0 + cosW) * 0.5 / a0);
        b1 = float(-(1.0 + cosW) / a0);
        b2 = float((1.0 + cosW) * 0.5 / a0);
    } else {
        b0 = float((1.0 - cosW) * 0.5 / a0);
        b1 = float((1.0 - cosW) / a0);
        b2 = float((1.0 - cosW) * 0.5 / a0);
    }
    a1 = float(-2.0 * cosW / a0);
    a2 = float((1.0 - alpha) / a0);
}
