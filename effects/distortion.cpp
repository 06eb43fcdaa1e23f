#include "effects/distortion.h"

#include <algorithm>

#include "dsp/pi.h"

Distortion::Distortion() : Device(kDistortionParameters) { LoadDefaults(kDistortionParameters); }

void Distortion::Process(double /*position*/, float** inputs, float** outputs, int32_t count) {
    if (count <= 0) return;
    if (threshold == 0.0f) {
        // The input would be divided by zero and the track filled with
        // non-finite samples that poison every track mixed from it. The
        // shaped part tends to silence as the threshold falls towards zero,
        // so a zero threshold is taken as silence.
        std::fill_n(outputs[0], count, 0.0f);
        std::fill_n(outputs[1], count, 0.0f);
        return;
    }

    double g;
    if (drive < 0.2f) {
        g = 1.0 - (double(0.2f) - drive);
    } else {
        const double t = (double(drive) - 0.2f) * 5.0;
        g = t * t * 5.0 + 1.0;
    }
    const float gain = float(g);

    const int32_t shapeKind = shape;
    const double thresholdLevel = threshold;
    const double foldAmount = fold;
    const double wet = mix;
    const double dry = 1.0 - double(mix);
    for (int32_t c = 0; c < 2; ++c) {
        const float* in = inputs[c];
        float* out = outputs[c];
        for (int32_t i = 0; i < count; ++i) {
            const double u = in[i] / thresholdLevel;
            double v = gain * u;
            switch (shapeKind) {
                case FoldBack:
                    if (foldAmount > 0.0) {
                        if (v < -1.0) {
                            v = (-1.0 - v) * foldAmount - 1.0;
                        } else if (v > 1.0) {
                            v = (1.0 - v) * foldAmount + 1.0;
                        }
                    }
                    break;
                case Boosted: v = v * double(kPiFloat) * double(0.5f); break;
                case Cubic: v = v * v * v; break;
                default: break;
            }
            if (v < -1.0) v = -1.0;
            if (v > 1.0) v = 1.0;
            out[i] = float(wet * (v * thresholdLevel) + dry * u);
        }
    }
}
