/*
 * Plays the sampler's decoded samples from start to end, adding each sample at the same level to
 * both outputs. NoteOn rewinds the voice, and Process stops it when the samples run out.
 */
#include "instruments/gsm_voice.h"

#include "instruments/gsm_sampler.h"

GsmVoice::GsmVoice(GsmSampler* sampler) : Voice(sampler) {}

void GsmVoice::NoteOn(int32_t note, int32_t velocity, float detune, float pan) {
    position = 0;
    Voice::NoteOn(note, velocity, detune, pan);
}

void GsmVoice::Process(double /*position*/, float** outputs, int32_t count) {
    const GsmSampler& sampler = *static_cast<const GsmSampler*>(instrument);
    const float* samples = sampler.samples.get();
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t i = 0; i < count; ++i) {
        // With sampleCount 0 (nothing loaded), the voice stops before it reads samples.
        if (position >= sampler.sampleCount) {
            sounding = false;
            return;
        }
        const float value = samples[position];
        out0[i] += value;
        out1[i] += value;
        ++position;
    }
}
