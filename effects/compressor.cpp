/*
 * Compresses a stereo block: gained input goes into the look-ahead lines, the louder detector
 * channel drives a slew-limited level, and the gain worked out from that level scales the delayed
 * samples read back. Cursors and level are stored at the end so the next block carries on.
 */
#include "effects/compressor.h"

#include <algorithm>
#include <cmath>

#include "dsp/globals.h"
#include "dsp/powers.h"

Compressor::Compressor() : Device(kCompressorParameters) { LoadDefaults(kCompressorParameters); }

namespace {

// Every 6 dB doubles the factor.
double DecibelsToFactor(float decibels) { return Exp2(double(decibels) * double(0.16666667f)); }

}  // namespace

std::array<int32_t, 2> Compressor::Lines(double sampleRate) {
    const int32_t lookAhead = DelayLine::LengthFor(kLookAheadMs, sampleRate);
    return {lookAhead, lookAhead};
}

void Compressor::Reserve(const ParameterValues& /*automated*/) {
    // Sized from the global rate, the same one Process uses for its attack and release steps.
    const std::array<int32_t, 2> lines = Lines(globalSampleRate);
    leftLine.Reserve(lines[0]);
    rightLine.Reserve(lines[1]);
}

void Compressor::Process(double /*position*/, float** inputs, float** outputs, int32_t count) {
    leftLine.SetLength(kLookAheadMs);
    rightLine.SetLength(kLookAheadMs);

    const float inGain = float(DecibelsToFactor(inputGain));
    const float outGain = float(DecibelsToFactor(outputGain));
    const double thresholdLevel = DecibelsToFactor(threshold);
    // Full scale per attackTime ms: at 48 kHz and 1 ms this is 1000 / 48000 ≈ 0.021 per sample, so
    // about 48 samples from 0 to 1.
    const float attackStep = float(1000.0 / globalSampleRate / attackTime);
    const double releaseStep = 1000.0 / globalSampleRate / releaseTime;
    // Offset of the detector's channel pair: 2 reads inputs 2 and 3, the side-chain.
    const int32_t d = sideChain ? 2 : 0;
    const double slope = ratio;

    DelayLine::Cursor left = leftLine.Walk();
    DelayLine::Cursor right = rightLine.Walk();
    float level = detectorLevel;

    const float* inL = inputs[0];
    const float* inR = inputs[1];
    const float* detectL = inputs[d];
    const float* detectR = inputs[d + 1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    for (int32_t i = 0; i < count; ++i) {
        left.Current() = float(double(inL[i]) * inGain);
        left.Advance();
        right.Current() = float(double(inR[i]) * inGain);
        right.Advance();

        const double peak = std::max(std::fabs(double(detectL[i]) * inGain), std::fabs(double(detectR[i]) * inGain));
        // A slew limiter: at most one step per sample, never past the peak.
        if (peak > level) {
            level = float(std::min(double(level) + attackStep, peak));
        } else {
            level = float(std::max(double(level) - releaseStep, peak));
        }

        double gain = outGain;
        // Hard knee: the level's overshoot is divided by the ratio. Threshold 0.5, level 1, ratio
        // 2: the target is 0.75, so the gain is 0.75 times outGain.
        if (level > thresholdLevel) gain = outGain * (thresholdLevel + (level - thresholdLevel) / slope) / level;

        // Read after the advance: the oldest sample, length - 1 samples back.
        outL[i] = float(left.Current() * gain);
        outR[i] = float(right.Current() * gain);
    }

    leftLine.Store(left);
    rightLine.Store(right);
    detectorLevel = level;
}
