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

    Compressor() : Device(kCompressorParameters, kFields) {}

    void Process(double position, float** inputs, float** outputs, int32_t count) override;
    void Reserve(const ParameterValues& automated) override;

private:
    static const std::array<ParameterField, 7> kFields;  // in Param order
    // In the units of kCompressorParameters, whose descriptions give the defaults.
    bool sideChain = kCompressorParameters[SideChain].Initial<bool>();        // detector listens to channels 2 and 3
    float inputGain = kCompressorParameters[InputGain].Initial<float>();      // dB, before the detector and the lines
    float threshold = kCompressorParameters[Threshold].Initial<float>();      // dB
    float ratio = kCompressorParameters[Ratio].Initial<float>();              // compression ratio
    float attackTime = kCompressorParameters[AttackTime].Initial<float>();    // ms for the detector to rise by 1.0
    float releaseTime = kCompressorParameters[ReleaseTime].Initial<float>();  // ms for the detector to fall by 1.0
    float outputGain = kCompressorParameters[OutputGain].Initial<float>();    // dB, make-up
    DelayLine leftLine;                                                       // look-ahead of channel 0
    DelayLine rightLine;                                                      // look-ahead of channel 1
    float detectorLevel = 0.0f;                                               // linear amplitude
};
