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

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using parameter_kinds::Hz;
        using parameter_kinds::Level;
        using stereo_delay_parameters::Offset;
        using stereo_delay_parameters::Steps;
        return std::to_array<Parameter>({
            {LeftSteps, Steps("steps", "leftSteps", 3.0, "left echo time in sixteenth notes", {}),
             &StereoDelay::leftSteps},
            {LeftOffset, Offset("ms", "leftOffset", 0.0, "added to the left time (whole ms)", {}),
             &StereoDelay::leftOffset},
            {RightSteps, Steps("steps", "rightSteps", 4.0, "right echo time in sixteenth notes", {}),
             &StereoDelay::rightSteps},
            {RightOffset, Offset("ms", "rightOffset", 0.0, "added to the right time (whole ms)", {}),
             &StereoDelay::rightOffset},
            {HighPassFreq, Hz("highPassFreq", 20.0, "filters on the echoes"), &StereoDelay::highPassFreq},
            {LowPassFreq, Hz("lowPassFreq", 19980.0, "filters on the echoes"), &StereoDelay::lowPassFreq},
            {Feedback, Level("feedback", 0.5, "how much of each echo comes back"), &StereoDelay::feedback},
            {CrossFeed, Level("crossFeed", 0.0, "0 two separate echoes .. 1 ping-pong"), &StereoDelay::crossFeed},
            {Mix, Level("mix", 0.5, "0 dry .. 1 echoes only"), &StereoDelay::mix},
        });
    }

private:
    static float LineMilliseconds(int32_t tempo, int32_t steps, int32_t offset);

    int32_t leftSteps;                       // sixteenth notes, 0..16
    int32_t leftOffset;                      // ms, 0..200
    int32_t rightSteps;                      // sixteenth notes, 0..16
    int32_t rightOffset;                     // ms, 0..200
    float highPassFreq;                      // Hz
    float lowPassFreq;                       // Hz
    float feedback;                          // 0..1
    float crossFeed;                         // 0 separate echoes .. 1 ping-pong
    float mix;                               // 0 dry .. 1 echo only
    DelayLine leftLine;                      // channel 0
    DelayLine rightLine;                     // channel 1
    std::array<SvFilter, 2> highPassFilter;  // per channel, on the line output
    std::array<SvFilter, 2> lowPassFilter;
};

inline constexpr auto kStereoDelayParameters = StereoDelay::Table();
static_assert(Parameter::InIndexOrder(kStereoDelayParameters), "each Param names its own line");
