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

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using equalizer_parameters::Gain;
        using equalizer_parameters::QOf;
        using parameter_kinds::Hz;
        return std::to_array<Parameter>({
            {HighPassFreq, Hz("highPassFreq", 20.0, "high-pass corner"), &Equalizer::highPassFreq},
            {HighPassQ, QOf("highPassQ", "high-pass resonance"), &Equalizer::highPassQ},
            {Band1Freq, Hz("band1Freq", 1000.0, "centre of peaking band 1"), &Equalizer::band1Freq},
            {Band1Gain, Gain("band1Gain"), &Equalizer::band1Gain},
            {Band1Q, QOf("band1Q", "width of band 1: higher is narrower"), &Equalizer::band1Q},
            {Band2Freq, Hz("band2Freq", 3000.0, "centre of peaking band 2"), &Equalizer::band2Freq},
            {Band2Gain, Gain("band2Gain"), &Equalizer::band2Gain},
            {Band2Q, QOf("band2Q", "width of band 2"), &Equalizer::band2Q},
            {Band3Freq, Hz("band3Freq", 7000.0, "centre of peaking band 3"), &Equalizer::band3Freq},
            {Band3Gain, Gain("band3Gain"), &Equalizer::band3Gain},
            {Band3Q, QOf("band3Q", "width of band 3"), &Equalizer::band3Q},
            {LowPassFreq, Hz("lowPassFreq", 20000.0, "low-pass corner"), &Equalizer::lowPassFreq},
            {LowPassQ, QOf("lowPassQ", "low-pass resonance"), &Equalizer::lowPassQ},
        });
    }

private:
    static Biquad Prepared(const Biquad& filter, float frequency, float q);
    float highPassFreq;  // Hz
    float highPassQ;
    float band1Freq;  // Hz
    float band1Gain;  // dB, -24..24; exactly 0 skips the band
    float band1Q;
    float band2Freq;
    float band2Gain;
    float band2Q;
    float band3Freq;
    float band3Gain;
    float band3Q;
    float lowPassFreq;  // Hz
    float lowPassQ;
    std::array<Biquad, 2> highPassFilter;  // per channel
    std::array<Biquad, 2> band1Filter;
    std::array<Biquad, 2> band2Filter;
    std::array<Biquad, 2> band3Filter;
    std::array<Biquad, 2> lowPassFilter;
};

inline constexpr auto kEqualizerParameters = Equalizer::Table();
static_assert(Parameter::InIndexOrder(kEqualizerParameters), "each Param names its own line");
