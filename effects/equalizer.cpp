#include "effects/equalizer.h"

#include <cmath>

#include "dsp/curves.h"

namespace {

constexpr float kGainRange = 24.0f;                // dB either side of flat
constexpr float kInverseGainRange = 0.041666668f;  // 1 / kGainRange as stored

}  // namespace

Equalizer::Equalizer() : Device(13) {
    for (int32_t c = 0; c < 2; ++c) {
        highPassFilter[c].type = BiquadType::HighPass;
        band1Filter[c].type = BiquadType::Peaking;
        band2Filter[c].type = BiquadType::Peaking;
        band3Filter[c].type = BiquadType::Peaking;
    }
}

float Equalizer::ParamToQ(float x) {
    if (x < 0.5f) return float(double(x) * 2.0 * double(0.66999996f) + double(0.33f));
    return float((double(x) - 0.5) * 2.0 * 11.0 + 1.0);
}

float Equalizer::QToParam(float q) {
    if (q < 1.0f) return float((double(q) - double(0.33f)) * double(1.4925374f) * 0.5);
    return float(((double(q) - 1.0) * double(0.09090909f) + 1.0) * 0.5);
}

// A working copy of a section with this block's frequency and Q, marked to
// recompute its coefficients on its next sample.
Biquad Equalizer::Prepared(const Biquad& filter, float frequency, float q) {
    Biquad prepared = filter;
    prepared.frequency = frequency;
    prepared.q = q;
    prepared.dirty = true;
    return prepared;
}

void Equalizer::Process(double /*position*/, float** inputs, float** outputs, int32_t count) {
    const float gain1 = band1Gain;
    const float gain2 = band2Gain;
    const float gain3 = band3Gain;
    for (int32_t c = 0; c < 2; ++c) {
        // Every block recomputes the coefficients of each section that runs,
        // so automation takes effect once per block.
        Biquad highPass = Prepared(highPassFilter[c], highPassFreq, highPassQ);
        Biquad band1 = Prepared(band1Filter[c], band1Freq, band1Q);
        band1.gain = band1Gain;
        Biquad band2 = Prepared(band2Filter[c], band2Freq, band2Q);
        band2.gain = band2Gain;
        Biquad band3 = Prepared(band3Filter[c], band3Freq, band3Q);
        band3.gain = band3Gain;
        Biquad lowPass = Prepared(lowPassFilter[c], lowPassFreq, lowPassQ);

        const float* in = inputs[c];
        float* out = outputs[c];
        for (int32_t i = 0; i < count; ++i) {
            double y = highPass.Process(in[i]);
            // A NaN gain counts as non-zero: the band runs.
            if (gain1 != 0.0f) y = band1.Process(float(y));
            if (gain2 != 0.0f) y = band2.Process(float(y));
            if (gain3 != 0.0f) y = band3.Process(float(y));
            y = lowPass.Process(float(y));
            out[i] = float(y);
        }

        highPassFilter[c] = highPass;
        band1Filter[c] = band1;
        band2Filter[c] = band2;
        band3Filter[c] = band3;
        lowPassFilter[c] = lowPass;
    }
}

void Equalizer::SetParameter(int32_t index, float value) {
    switch (index) {
        case HighPassFreq: highPassFreq = ParamToFrequency(value); break;
        case HighPassQ: highPassQ = ParamToQ(value); break;
        case Band1Freq: band1Freq = ParamToFrequency(value); break;
        case Band1Gain: band1Gain = ParamToBipolar(value, kGainRange); break;
        case Band1Q: band1Q = ParamToQ(value); break;
        case Band2Freq: band2Freq = ParamToFrequency(value); break;
        case Band2Gain: band2Gain = ParamToBipolar(value, kGainRange); break;
        case Band2Q: band2Q = ParamToQ(value); break;
        case Band3Freq: band3Freq = ParamToFrequency(value); break;
        case Band3Gain: band3Gain = ParamToBipolar(value, kGainRange); break;
        case Band3Q: band3Q = ParamToQ(value); break;
        case LowPassFreq: lowPassFreq = ParamToFrequency(value); break;
        case LowPassQ: lowPassQ = ParamToQ(value); break;
        default: break;
    }
}

float Equalizer::GetParameter(int32_t index) {
    switch (index) {
        case HighPassQ: return QToParam(highPassQ);
        case Band1Freq: return FrequencyToParam(band1Freq);
        case Band1Gain: return BipolarToParam(band1Gain, kInverseGainRange);
        case Band1Q: return QToParam(band1Q);
        case Band2Freq: return FrequencyToParam(band2Freq);
        case Band2Gain: return BipolarToParam(band2Gain, kInverseGainRange);
        case Band2Q: return QToParam(band2Q);
        case Band3Freq: return FrequencyToParam(band3Freq);
        case Band3Gain: return BipolarToParam(band3Gain, kInverseGainRange);
        case Band3Q: return QToParam(band3Q);
        case LowPassFreq: return FrequencyToParam(lowPassFreq);
        case LowPassQ: return QToParam(lowPassQ);
        default: return FrequencyToParam(highPassFreq);
    }
}
