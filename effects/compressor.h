#pragma once

#include <array>
#include <cstdint>

#include "devices/device.h"
#include "dsp/delay_line.h"
#include "effects/compressor_parameters.h"

// Stereo peak compressor with a 2 ms look-ahead: the audio on channels 0 and
// 1 is delayed by the line length minus one sample while a slew-limited
// detector follows the louder channel of 0/1, or of 2/3 with the side-chain
// on, and one hard-knee gain drives both outputs. Channels 2 and 3 are only
// read.
class Compressor final : public Device {
public:
    enum Param : int32_t { SideChain, InputGain, Threshold, Ratio, AttackTime, ReleaseTime, OutputGain };

    static constexpr float kLookAheadMs = 2.0f;  // length of the two delay lines

    Compressor();

    // The length of each look-ahead line (left, right) at this rate.
    static std::array<int32_t, 2> Lines(double sampleRate);

    void Process(double position, float** inputs, float** outputs, int32_t count) override;
    void Reserve(const ParameterValues& automated) override;

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using namespace compressor_parameters;
        return std::to_array<Parameter>({
            {SideChain,
             {"sideChain", "", compressor_parameters::SideChain, FromSideChain, 0.0,
              "listen to the track's side-chain (`sidechain` inputs) instead of its own sound", false, true, kOnOff},
             &Compressor::sideChain},
            {InputGain, Gain("inputGain", "before the detector and the audio"), &Compressor::inputGain},
            {Threshold,
             {"threshold", "dB", compressor_parameters::Threshold, FromThreshold, 0.0,
              "level above which the gain falls"},
             &Compressor::threshold},
            {Ratio,
             {"ratio", "", compressor_parameters::Ratio, FromRatio, 2.0,
              "how much of the overshoot above the threshold is kept: 1 / ratio"},
             &Compressor::ratio},
            {AttackTime,
             {"attackTime", "ms", compressor_parameters::AttackTime, FromAttackTime, 1.0,
              "time for the level to rise by full scale"},
             &Compressor::attackTime},
            {ReleaseTime, parameter_kinds::Ms("releaseTime", 200.0, "time to fall by full scale"),
             &Compressor::releaseTime},
            {OutputGain, Gain("outputGain", "make-up gain"), &Compressor::outputGain},
        });
    }

private:
    // In the units of the table's descriptions, which give the defaults.
    bool sideChain;              // detector listens to channels 2 and 3
    float inputGain;             // dB, before the detector and the lines
    float threshold;             // dB
    float ratio;                 // compression ratio
    float attackTime;            // ms for the detector to rise by 1.0
    float releaseTime;           // ms for the detector to fall by 1.0
    float outputGain;            // dB, make-up
    DelayLine leftLine;          // look-ahead of channel 0
    DelayLine rightLine;         // look-ahead of channel 1
    float detectorLevel = 0.0f;  // linear amplitude
};

inline constexpr auto kCompressorParameters = Compressor::Table();
static_assert(Parameter::InIndexOrder(kCompressorParameters), "each Param names its own line");
