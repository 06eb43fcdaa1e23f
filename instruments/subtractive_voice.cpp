#include "instruments/subtractive_voice.h"

#include <cmath>

#include "dsp/globals.h"
#include "dsp/random.h"
#include "instruments/subtractive_synth.h"

namespace {

constexpr double kPi = 3.141592;        // deliberately short: the sound depends on it
constexpr double kMaxCutoff = 19980.0;  // Hz; also the filter envelope's full swing

}  // namespace

SubtractiveVoice::SubtractiveVoice(SubtractiveSynth* synth) : Voice(synth) {
    // Start a few samples either side of 0 (possibly negative; a negative
    // phase climbs until it wraps normally). Three draws, in oscillator order.
    osc1.phase = 2.0 * kPi * Random();
    osc2.phase = 2.0 * kPi * Random();
    osc3.phase = 2.0 * kPi * Random();
}

void SubtractiveVoice::NoteOn(int32_t note, int32_t velocity, float detune, float pan) {
    Voice::NoteOn(note, velocity, detune, pan);
    const SubtractiveSynth& synth = *static_cast<const SubtractiveSynth*>(instrument);
    ampEnv.Start(synth.ampAttack, synth.ampDecay, synth.ampSustain, synth.ampRelease);
    filterEnv.Start(synth.filterAttack, synth.filterDecay, synth.filterSustain, synth.filterRelease);
    pitchEnv.Start(synth.pitchAttack, synth.pitchDecay, synth.pitchSustain, synth.pitchRelease);
}

void SubtractiveVoice::NoteOff() {
    ampEnv.Release();
    filterEnv.Release();
    pitchEnv.Release();
}

void SubtractiveVoice::Process(double /*position*/, float** outputs, int32_t count) {
    if (count <= 0) return;
    const SubtractiveSynth& synth = *static_cast<const SubtractiveSynth*>(instrument);

    const double vibratoStep = synth.vibratoFreq / globalSampleRate;  // radians per sample
    filter.type = SvFilterType(synth.filterType);
    filter.damping = synth.filterDamping;
    const double level = double(synth.volume) * 0.4f;
    const float gain = float(level * level * -16.0f);  // inverts the polarity
    const float left = float(std::sqrt(1.0 - pan));
    const float right = float(std::sqrt(double(pan)));
    const double offset1 = std::floor(double(synth.osc1Coarse) * 24.99f) + synth.osc1Fine;  // semitones
    const double offset2 = std::floor(double(synth.osc2Coarse) * 24.99f) + synth.osc2Fine;
    const double offset3 = std::floor(double(synth.osc3Coarse) * 24.99f) + synth.osc3Fine;
    const float level1 = float(double(synth.osc1Level) * synth.osc1Level);
    const float level2 = float(double(synth.osc2Level) * synth.osc2Level);
    const float level3 = float(double(synth.osc3Level) * synth.osc3Level);
    const float levelNoise = float(double(synth.noiseLevel) * synth.noiseLevel);

    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t i = 0; i < count; ++i) {
        double c = synth.cutoff + filterEnv.Value() * kMaxCutoff * (2.0 * synth.filterEnvAmount - 1.0);
        if (c < 0.0) c = 0.0;
        if (c > kMaxCutoff) c = kMaxCutoff;
        filter.frequency = float(c);

        const double pitch = pitchEnv.Value() * synth.pitchEnvAmount + (double(detune) + note) +
                             std::sin(vibratoPhase) * synth.vibratoAmount + double(synth.pitchOffset) * 24.0;

        // A silent oscillator is not stepped: its phase waits for it.
        float mix = 0.0f;
        if (level1 > 0.0f) mix = float(osc1.NextSample(synth.osc1Shape, synth.osc1Width, pitch + offset1) * level1);
        if (level2 > 0.0f)
            mix = float(mix + osc2.NextSample(synth.osc2Shape, synth.osc2Width, pitch + offset2) * level2);
        if (level3 > 0.0f)
            mix = float(mix + osc3.NextSample(synth.osc3Shape, synth.osc3Width, pitch + offset3) * level3);
        if (levelNoise > 0.0f) mix = float(mix + Random() * levelNoise);

        const float y = float(filter.Process(mix));
        const double s = ampEnv.Value() * y * gain;
        out0[i] = float(out0[i] + s * left);
        out1[i] = float(out1[i] + s * right);

        ampEnv.Advance();
        if (ampEnv.IsFinished()) {
            sounding = false;
            return;
        }
        vibratoPhase += vibratoStep;
        filterEnv.Advance();
        pitchEnv.Advance();
    }
}
