/*
 * Per channel, a phase rises by the increment each sample, and on reaching 1 it takes the input
 * rounded to the grid and holds it. Phase and held value carry across blocks.
 */
#include "effects/bitcrusher.h"

#include <cmath>

Bitcrusher::Bitcrusher() : Device(kBitcrusherParameters) { LoadDefaults(kBitcrusherParameters); }

void Bitcrusher::Process(double /*position*/, float** inputs, float** outputs, int32_t count) {
    // Step 2^-((1 - bitReduction) * 15 + 1): 2^-16 at 0, 1/2 at 1.
    const float step = float(1.0 / Exp2((1.0 - double(bitReduction)) * 15.0 + 1.0));
    const double r = 1.0 - double(rateReduction);
    // Squared: rateReduction 0.5 gives 0.25, so a new sample is taken every fourth sample.
    const float increment = float(r * r);
    const double wet = mix;
    const double dry = 1.0 - double(mix);
    for (int32_t c = 0; c < 2; ++c) {
        float phase = holdPhase[c];
        float held = heldSample[c];
        const float* in = inputs[c];
        float* out = outputs[c];
        for (int32_t i = 0; i < count; ++i) {
            const float x = in[i];
            phase = float(double(phase) + increment);
            if (phase >= 1.0f) {
                phase = float(double(phase) - 1.0);
                // Nearest multiple of the step, ties upwards.
                held = float(step * std::floor(double(x) / step + 0.5));
            }
            out[i] = float(dry * x + wet * held);
        }
        holdPhase[c] = phase;
        heldSample[c] = held;
    }
}
