#pragma once

#include <array>
#include <cstdint>

#include "devices/device.h"
#include "dsp/biquad.h"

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
    void SetParameter(int32_t index, float value) override;
    float GetParameter(int32_t index) override;

    // Quality factor: 0.33 at 0, 1 at 0.5, 12 at 1 (two linear halves).
    static float ParamToQ(float x);
    static float QToParam(float q);

private:
    static Biquad Prepared(const Biquad& filter, float frequency, float q);
    float highPassFreq = 20.0f;  // Hz
    float highPassQ = 1.0f;
    float band1Freq = 1000.0f;  // Hz
    float band1Gain = 0.0f;     // dB, -24..24; exactly 0 skips the band
    float band1Q = 1.0f;
    float band2Freq = 3000.0f;
    float band2Gain = 0.0f;
    float band2Q = 1.0f;
    float band3Freq = 7000.0f;
    float band3Gain = 0.0f;
    float band3Q = 1.0f;
    float lowPassFreq = 20000.0f;  // Hz
    float lowPassQ = 1.0f;
    std::array<Biquad, 2> highPassFilter;  // per channel
    std::array<Biquad, 2> band1Filter;
    std::array<Biquad, 2> band2Filter;
    std::array<Biquad, 2> band3Filter;
    std::array<Biquad, 2> lowPassFilter;
};
