/*
 * Runs the echo one block at a time. Each block sets both line lengths from the global tempo and
 * the step and offset fields, then walks each line with a cursor and works on local filter copies.
 * The cursors and filters are stored back at the end. The wet signal is the filtered oldest sample
 * of each line, so every trip round the loop filters an echo again.
 */
#include "effects/stereo_delay.h"

#include "dsp/globals.h"

StereoDelay::StereoDelay() : Device(kStereoDelayParameters) {
    LoadDefaults(kStereoDelayParameters);
    for (int32_t c = 0; c < 2; ++c) {
        highPassFilter[c].type = SvFilterType::High;
        lowPassFilter[c].type = SvFilterType::Low;
    }
}

float StereoDelay::LineMilliseconds(int32_t tempo, int32_t steps, int32_t offset) {
    // One sixteenth lasts 15000 / tempo ms. Example: at tempo 120 it is 125 ms, so 3 steps plus a
    // 10 ms offset give 385 ms.
    const double sixteenthMs = 120.0 / tempo * 0.125 * 1000.0;
    return float(sixteenthMs * steps + offset);
}

std::array<int32_t, 2> StereoDelay::LongestLines(const ParameterValues& values, double sampleRate,
                                                 int32_t tempo) const {
    // A line grows with both its steps and its offset.
    const int32_t leftMost = LargestStep(values, LeftSteps, 16, leftSteps);
    const int32_t leftMostOffset = LargestStep(values, LeftOffset, 200, leftOffset);
    const int32_t rightMost = LargestStep(values, RightSteps, 16, rightSteps);
    const int32_t rightMostOffset = LargestStep(values, RightOffset, 200, rightOffset);
    return {DelayLine::LengthFor(LineMilliseconds(tempo, leftMost, leftMostOffset), sampleRate),
            DelayLine::LengthFor(LineMilliseconds(tempo, rightMost, rightMostOffset), sampleRate)};
}

void StereoDelay::Reserve(const ParameterValues& automated) {
    const std::array<int32_t, 2> longest = LongestLines(automated, globalSampleRate, globalTempo);
    leftLine.Reserve(longest[0]);
    rightLine.Reserve(longest[1]);
}

void StereoDelay::Process(double /*position*/, float** inputs, float** outputs, int32_t count) {
    leftLine.SetLength(LineMilliseconds(globalTempo, leftSteps, leftOffset));
    rightLine.SetLength(LineMilliseconds(globalTempo, rightSteps, rightOffset));
    for (int32_t c = 0; c < 2; ++c) {
        highPassFilter[c].frequency = highPassFreq;
        lowPassFilter[c].frequency = lowPassFreq;
    }

    SvFilter highPassL = highPassFilter[0];
    SvFilter highPassR = highPassFilter[1];
    SvFilter lowPassL = lowPassFilter[0];
    SvFilter lowPassR = lowPassFilter[1];
    DelayLine::Cursor left = leftLine.Walk();
    DelayLine::Cursor right = rightLine.Walk();
    const double fb = feedback;
    const double cross = crossFeed;
    const double straight = 1.0 - double(crossFeed);
    const double wet = mix;
    const double dry = 1.0 - double(mix);

    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    for (int32_t i = 0; i < count; ++i) {
        const double dryL = inL[i];
        const double dryR = inR[i];
        // Both wet samples are taken before either line is written, so the cross-feed uses this
        // sample's values from both lines.
        const double wetL = highPassL.Process(float(lowPassL.Process(left.Current())));
        const double wetR = highPassR.Process(float(lowPassR.Process(right.Current())));
        // The dry input enters the line at full level and only the echo is scaled. Example: with
        // feedback 0.5 and crossFeed 0.25, the left line gets dryL + (0.75 * wetL + 0.25 * wetR) *
        // 0.5.
        left.Current() = float(dryL + (straight * wetL + cross * wetR) * fb + 1e-20f);
        left.Advance();
        right.Current() = float(dryR + (straight * wetR + cross * wetL) * fb + 1e-20f);
        right.Advance();
        outL[i] = float(wetL * wet + dryL * dry + 1e-20f);
        outR[i] = float(wetR * wet + dryR * dry + 1e-20f);
    }

    // Store keeps the cursor positions so the next block goes on from where this one stopped.
    leftLine.Store(left);
    rightLine.Store(right);
    highPassFilter[0] = highPassL;
    highPassFilter[1] = highPassR;
    lowPassFilter[0] = lowPassL;
    lowPassFilter[1] = lowPassR;
}
