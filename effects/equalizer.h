#pragma once

#include <array>
#include <cstdint>

#include "devices/device.h"
#include "dsp/biquad.h"
#include "effects/equalizer_parameters.h"

// Five second-order sections per channel: high-pass, three peaking bands,
// low-pass. Settings reach the filters at the start of every block; a band
// at exactly 0 dB is skipped and keeps its history for when it returns.
class Equalizer final : public Device {
public:
    enum Param : int32_t {
        HighPassFreq,
        HighPassQ,
        Band1Freq,
        Band1Gain,
        Band1Q,
        Band2Freq,
        Band2Gain,
        Band2Q,
        Band3Freq,
        Band3Gain,
        Band3Q,
        LowPassFreq,
        LowPassQ,
    };

    Equalizer();

    void Process(double position, float** inputs, float** outputs, int32_t count) override;

private:
    static const std::array<ParameterField, 13> kFields;  // in Param order
    static Biquad Prepared(const Biquad& filter, float frequency, float q);
    float highPassFreq = kEqualizerParameters[HighPassFreq].Initial<float>();  // Hz
    float highPassQ = kEqualizerParameters[HighPassQ].Initial<float>();
    float band1Freq = kEqualizerParameters[Band1Freq].Initial<float>();  // Hz
    float band1Gain = kEqualizerParameters[Band1Gain].Initial<float>();  // dB, -24..24; exactly 0 skips the band
    float band1Q = kEqualizerParameters[Band1Q].Initial<float>();
    float band2Freq = kEqualizerParameters[Band2Freq].Initial<float>();
    float band2Gain = kEqualizerParameters[Band2Gain].Initial<float>();
    float band2Q = kEqualizerParameters[Band2Q].Initial<float>();
    float band3Freq = kEqualizerParameters[Band3Freq].Initial<float>();
    float band3Gain = kEqualizerParameters[Band3Gain].Initial<float>();
    float band3Q = kEqualizerParameters[Band3Q].Initial<float>();
    float lowPassFreq = kEqualizerParameters[LowPassFreq].Initial<float>();  // Hz
    float lowPassQ = kEqualizerParameters[LowPassQ].Initial<float>();
    std::array<Biquad, 2> highPassFilter;  // per channel
    std::array<Biquad, 2> band1Filter;
    std::array<Biquad, 2> band2Filter;
    std::array<Biquad, 2> band3Filter;
    std::array<Biquad, 2> lowPassFilter;
};
