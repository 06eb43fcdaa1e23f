#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "devices/device.h"
#include "dsp/delay_line.h"
#include "dsp/sv_filter.h"
#include "effects/reverb_parameters.h"

// Stereo reverberator: eight delay lines coupled in four two-line loops
// (line k fed back from line 7 - k) that cross between the channels. The
// input is band-limited before it enters the lines; inside the loops there
// is only the feedback gain. A change of room size clears the lines.
class Reverb final : public Device {
public:
    enum Param : int32_t { RoomSize, Feedback, HighPassFreq, LowPassFreq, Mix };

    static constexpr int32_t kLineCount = 8;
    // Line lengths in ms before the room-size factor.
    static constexpr std::array<int32_t, kLineCount> ReverbBaseLengths{7, 21, 17, 13, 3, 11, 23, 31};
    static constexpr std::array<int32_t, 3> ReverbSizeFactors{1, 5, 10};

    Reverb();

    // The longest each line can get at this rate while parameters take the
    // given values. Allocates nothing.
    std::array<int32_t, kLineCount> LongestLines(const ParameterValues& values, double sampleRate) const;

    void Process(double position, float** inputs, float** outputs, int32_t count) override;
    void Reserve(const ParameterValues& automated) override;

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using parameter_kinds::Hz;
        return std::to_array<Parameter>({
            {RoomSize,
             parameter_kinds::StepsIn<2>("", "roomSize", 1.0, "line lengths 1, 5 or 10 times the base",
                                         reverb_parameters::kRoomSizes),
             &Reverb::roomSize},
            {Feedback,
             {"feedback", "", reverb_parameters::Feedback, reverb_parameters::FromFeedback, 0.88,
              "decay; 1 never dies away"},
             &Reverb::feedback},
            {HighPassFreq, Hz("highPassFreq", 200.0, "filters on what enters the reverb"), &Reverb::highPassFreq},
            {LowPassFreq, Hz("lowPassFreq", 8000.0, "filters on what enters the reverb"), &Reverb::lowPassFreq},
            {Mix, parameter_kinds::Level("mix", 0.27, "0 dry .. 1 reverb only (use 1 on a send track)"), &Reverb::mix},
        });
    }

private:
    // Only sizes outside 0..2 (from values outside 0..1) have no factor of
    // their own; they get the nearest there is.
    static int32_t SizeFactor(int32_t size) { return ReverbSizeFactors[size_t(std::clamp(size, 0, 2))]; }

    int32_t roomSize;    // 0..2: length factor 1, 5 or 10
    float highPassFreq;  // Hz, input high-pass
    float lowPassFreq;   // Hz, input low-pass
    float feedback;      // 0.5..1; 1 never decays
    float mix;           // 0 input only .. 1 reverberation only
    std::array<DelayLine, kLineCount> lines;
    std::array<SvFilter, 2> highPassFilter;  // per channel
    std::array<SvFilter, 2> lowPassFilter;
};

inline constexpr auto kReverbParameters = Reverb::Table();
static_assert(Parameter::InIndexOrder(kReverbParameters), "each Param names its own line");
