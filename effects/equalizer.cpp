#include "effects/equalizer.h"

Equalizer::Equalizer() : Device(kEqualizerParameters) {
    LoadDefaults(kEqualizerParameters);
    for (int32_t c = 0; c < 2; ++c) {
        highPassFilter[c].type = BiquadType::HighPass;
        band1Filter[c].type = BiquadType::Peaking;
        band2Filter[c].type = BiquadType::Peaking;
        band3Filter[c].type = BiquadType::Peaking;
    }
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
    // A NaN gain counts as non-zero: the band runs.
    const bool run1 = band1Gain != 0.0f;
    const bool run2 = band2Gain != 0.0f;
    const bool run3 = band3Gain != 0.0f;
    // Every block recomputes the coefficients of each section that runs, so
    // automation takes effect once per block. A section runs on every sample
    // of the block or on none, so its coefficients are worked out up front;
    // a skipped band keeps its flag for when it next runs.
    std::array<std::array<Biquad, 5>, 2> s;
    for (int32_t c = 0; c < 2; ++c) {
        s[c][0] = Prepared(highPassFilter[c], highPassFreq, highPassQ);
        s[c][1] = Prepared(band1Filter[c], band1Freq, band1Q);
        s[c][1].gain = band1Gain;
        s[c][2] = Prepared(band2Filter[c], band2Freq, band2Q);
        s[c][2].gain = band2Gain;
        s[c][3] = Prepared(band3Filter[c], band3Freq, band3Q);
        s[c][3].gain = band3Gain;
        s[c][4] = Prepared(lowPassFilter[c], lowPassFreq, lowPassQ);
        if (count > 0) {
            s[c][0].Prepare();
            if (run1) s[c][1].Prepare();
            if (run2) s[c][2].Prepare();
            if (run3) s[c][3].Prepare();
            s[c][4].Prepare();
        }
    }

    // Both channels in one pass: their chains are independent, and two at
    // once keep the processor busier than one. Each input sample is still
    // read before the output sample of the same index is written.
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t i = 0; i < count; ++i) {
        double y0 = s[0][0].Step(in0[i]);
        double y1 = s[1][0].Step(in1[i]);
        if (run1) {
            y0 = s[0][1].Step(float(y0));
            y1 = s[1][1].Step(float(y1));
        }
        if (run2) {
            y0 = s[0][2].Step(float(y0));
            y1 = s[1][2].Step(float(y1));
        }
        if (run3) {
            y0 = s[0][3].Step(float(y0));
            y1 = s[1][3].Step(float(y1));
        }
        out0[i] = float(s[0][4].Step(float(y0)));
        out1[i] = float(s[1][4].Step(float(y1)));
    }

    for (int32_t c = 0; c < 2; ++c) {
        highPassFilter[c] = s[c][0];
        band1Filter[c] = s[c][1];
        band2Filter[c] = s[c][2];
        band3Filter[c] = s[c][3];
        lowPassFilter[c] = s[c][4];
    }
}
