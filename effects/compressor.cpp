#include "effects/compressor.h"

#include <algorithm>
#include <cmath>

#include "dsp/curves.h"
#include "dsp/globals.h"

namespace {

constexpr float kGainRange = 12.0f;                // dB either side of unity
constexpr float kInverseGainRange = 0.083333336f;  // 1 / kGainRange as stored

// Every 6 dB doubles the factor.
double DecibelsToFactor(float decibels) { return std::pow(2.0, double(decibels) * double(0.16666667f)); }

}  // namespace

void Compressor::Reserve(const ParameterValues& /*automated*/) {
    const int32_t lookAhead = DelayLine::LengthFor(kLookAheadMs, globalSampleRate);
    leftLine.Reserve(lookAhead);
    rightLine.Reserve(lookAhead);
}

void Compressor::Process(double /*position*/, float** inputs, float** outputs, int32_t count) {
    leftLine.SetLength(kLookAheadMs);
    rightLine.SetLength(kLookAheadMs);

    const float inGain = float(DecibelsToFactor(inputGain));
    const float outGain = float(DecibelsToFactor(outputGain));
    const double thresholdLevel = DecibelsToFactor(threshold);
    const float attackStep = float(1000.0 / globalSampleRate / attackTime);
    const double releaseStep = 1000.0 / globalSampleRate / releaseTime;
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
        if (level > thresholdLevel) gain = outGain * (thresholdLevel + (level - thresholdLevel) / slope) / level;

        // Read after the advance: the oldest sample, length - 1 samples back.
        outL[i] = float(left.Current() * gain);
        outR[i] = float(right.Current() * gain);
    }

    leftLine.Store(left);
    rightLine.Store(right);
    detectorLevel = level;
}

void Compressor::SetParameter(int32_t index, float value) {
    switch (index) {
        case SideChain: sideChain = value >= 0.5f; break;
        case InputGain: inputGain = ParamToBipolar(value, kGainRange); break;
        case Threshold: threshold = float((double(value) * 0.5f * 2.0f - 1.0f) * 36.0f); break;
        case Ratio: ratio = float(double(value) * value * 18.0f + 2.0f); break;
        case AttackTime: attackTime = float((double(value) * value * 5000.0f + 1.0f) * 0.2f); break;
        case ReleaseTime: releaseTime = ParamToEnvTime(value); break;
        case OutputGain: outputGain = ParamToBipolar(value, kGainRange); break;
        default: break;
    }
}

float Compressor::GetParameter(int32_t index) {
    switch (index) {
        case InputGain: return BipolarToParam(inputGain, kInverseGainRange);
        case Threshold: return float((double(threshold) * 0.027777778f + 1.0f) * 0.5f * 2.0f);
        case Ratio: return float(std::sqrt((double(ratio) - 2.0f) * 0.055555556f));
        case AttackTime: return float(std::sqrt((double(attackTime) * 5.0f - 1.0f) * 0.0002f));
        case ReleaseTime: return EnvTimeToParam(releaseTime);
        case OutputGain: return BipolarToParam(outputGain, kInverseGainRange);
        default: return sideChain ? 1.0f : 0.0f;
    }
}
