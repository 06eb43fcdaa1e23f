#pragma once

#include <array>
#include <cstdint>

#include "devices/device.h"
#include "dsp/delay_line.h"
#include "dsp/sv_filter.h"
#include "effects/stereo_delay_parameters.h"

// Tempo-synchronised echo on channels 0 and 1. Each line's output passes a
// low-pass then a high-pass filter; that filtered signal is both the echo
// heard and what is fed back, partly crossed into the other line. A change
// of length in samples clears the line at the next block.
class StereoDelay final : public Device {
public:
    enum Param : int32_t {
        LeftSteps,
        LeftOffset,
        RightSteps,
        RightOffset,
        HighPassFreq,
        LowPassFreq,
        Feedback,
        CrossFeed,
        Mix,
    };

    StereoDelay();

    // The longest each line (left, right) can get at this rate and tempo
    // while parameters take the given values. Allocates nothing.
    std::array<int32_t, 2> LongestLines(const ParameterValues& values, double sampleRate, int32_t tempo) const;

    void Process(double position, float** inputs, float** outputs, int32_t count) override;
    void Reserve(const ParameterValues& automated) override;

private:
    static const std::array<ParameterField, 9> kFields;  // in Param order
    static float LineMilliseconds(int32_t tempo, int32_t steps, int32_t offset);

    int32_t leftSteps = kStereoDelayParameters[LeftSteps].Initial<int32_t>();      // sixteenth notes, 0..16
    int32_t leftOffset = kStereoDelayParameters[LeftOffset].Initial<int32_t>();    // ms, 0..200
    int32_t rightSteps = kStereoDelayParameters[RightSteps].Initial<int32_t>();    // sixteenth notes, 0..16
    int32_t rightOffset = kStereoDelayParameters[RightOffset].Initial<int32_t>();  // ms, 0..200
    float highPassFreq = kStereoDelayParameters[HighPassFreq].Initial<float>();    // Hz
    float lowPassFreq = kStereoDelayParameters[LowPassFreq].Initial<float>();      // Hz
    float feedback = kStereoDelayParameters[Feedback].Initial<float>();            // 0..1
    float crossFeed = kStereoDelayParameters[CrossFeed].Initial<float>();          // 0 separate echoes .. 1 ping-pong
    float mix = kStereoDelayParameters[Mix].Initial<float>();                      // 0 dry .. 1 echo only
    DelayLine leftLine;                                                            // channel 0
    DelayLine rightLine;                                                           // channel 1
    std::array<SvFilter, 2> highPassFilter;                                        // per channel, on the line output
    std::array<SvFilter, 2> lowPassFilter;
};
