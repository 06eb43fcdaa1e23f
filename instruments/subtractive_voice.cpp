#include "instruments/subtractive_voice.h"

#include <cmath>

#include "dsp/globals.h"
#include "dsp/pi.h"
#include "dsp/random.h"
#include "instruments/subtractive_synth.h"

namespace {

constexpr double kMaxCutoff = 19980.0;  // Hz; also the filter envelope's full swing

}  // namespace

SubtractiveVoice::SubtractiveVoice(SubtractiveSynth* synth) : StoringVoice(synth) {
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

namespace {

// Where a voice's samples go: added into the channels (Process), or stored
// as the values that would be added (Render).
struct AddToChannels {
    float* out0;
    float* out1;
    void operator()(int32_t i, double toLeft, double toRight) const {
        out0[i] = float(out0[i] + toLeft);
        out1[i] = float(out1[i] + toRight);
    }
};

struct StoreValues {
    double* left;
    double* right;
    void operator()(int32_t i, double toLeft, double toRight) const {
        left[i] = toLeft;
        right[i] = toRight;
    }
};

}  // namespace

void SubtractiveVoice::Process(double /*position*/, float** outputs, int32_t count) {
    SubtractiveSynth& synth = *static_cast<SubtractiveSynth*>(instrument);
    Run(AddToChannels{outputs[0], outputs[1]}, count, randomSeed, synth.sines);
}

int32_t SubtractiveVoice::Store(double* left, double* right, int32_t count, int32_t& seed, SineMemo& sines) {
    return Run(StoreValues{left, right}, count, seed, sines);
}

int32_t SubtractiveVoice::EndsOn(int32_t count) const {
    // Its amplitude envelope finishing ends it.
    return ampEnv.FinishesOn(count, 1000.0 / globalSampleRate);
}

int32_t SubtractiveVoice::NoiseDraws(int32_t count) const {
    const SubtractiveSynth& synth = *static_cast<const SubtractiveSynth*>(instrument);
    const float levelNoise = float(double(synth.noiseLevel) * synth.noiseLevel);
    if (!(levelNoise > 0.0f) || count <= 0) return 0;
    // One draw per sample rendered.
    const int32_t end = EndsOn(count);
    return end != 0 ? end : count;
}

template <typename Sink>
int32_t SubtractiveVoice::Run(Sink sink, int32_t count, int32_t& seed, SineMemo& sines) {
    if (count <= 0) return 0;
    const SubtractiveSynth& synth = *static_cast<const SubtractiveSynth*>(instrument);
    const auto sine = [&sines](double x) { return sines.Sin(x); };
    const double vibratoStep = synth.vibratoFreq / globalSampleRate;  // radians per sample
    const double envelopeStep = 1000.0 / globalSampleRate;            // ms per sample
    filter.type = SvFilterType(synth.filterType);
    filter.damping = synth.filterDamping;
    const double level = double(synth.volume) * 0.4f;
    const float gain = float(level * level * -16.0f);  // inverts the polarity
    const float left = float(std::sqrt(1.0 - pan));
    const float right = float(std::sqrt(double(pan)));
    const double offset1 = synth.CoarseSemitones(synth.osc1Coarse) + synth.osc1Fine;  // semitones
    const double offset2 = synth.CoarseSemitones(synth.osc2Coarse) + synth.osc2Fine;
    const double offset3 = synth.CoarseSemitones(synth.osc3Coarse) + synth.osc3Fine;
    const float level1 = float(double(synth.osc1Level) * synth.osc1Level);
    const float level2 = float(double(synth.osc2Level) * synth.osc2Level);
    const float level3 = float(double(synth.osc3Level) * synth.osc3Level);
    const float levelNoise = float(double(synth.noiseLevel) * synth.noiseLevel);

    // The settings hold still during a call; as locals they stay in
    // registers instead of being reloaded after every store to the output.
    const double cutoff = synth.cutoff;
    const double filterDirection = 2.0 * synth.filterEnvAmount - 1.0;
    const double pitchEnvAmount = synth.pitchEnvAmount;
    const float vibratoAmount = synth.vibratoAmount;
    const double transpose = synth.Transposition();
    const float shape1 = synth.osc1Shape, width1 = synth.osc1Width;
    const float shape2 = synth.osc2Shape, width2 = synth.osc2Width;
    const float shape3 = synth.osc3Shape, width3 = synth.osc3Width;
    const double notePitch = double(detune) + note;

    double phase = vibratoPhase;
    // The noise state in a register, as seed may sit beside another voice's
    // that another thread writes on every sample. A voice that draws no noise
    // leaves seed alone: other threads may be drawing from it meanwhile.
    const bool drawsNoise = levelNoise > 0.0f;
    int32_t noise = drawsNoise ? seed : 0;
    const int32_t end = EndsOn(count);
    const int32_t rendered = end != 0 ? end : count;
    for (int32_t i = 0; i < rendered; ++i) {
        double c = cutoff + filterEnv.Value() * kMaxCutoff * filterDirection;
        if (c < 0.0) c = 0.0;
        if (c > kMaxCutoff) c = kMaxCutoff;
        filter.frequency = float(c);

        double pitch = pitchEnv.Value() * pitchEnvAmount + notePitch;
        // Without vibrato the term is a zero, which leaves a finite non-zero
        // pitch exactly as it is: its sine is needed only otherwise.
        if (vibratoAmount != 0.0f || !(pitch != 0.0 && std::isfinite(pitch)) || !std::isfinite(phase)) {
            pitch = pitch + sines.Sin(phase) * vibratoAmount;
        }
        pitch = pitch + transpose;

        // A silent oscillator is not stepped: its phase waits for it.
        float mix = 0.0f;
        if (level1 > 0.0f) mix = float(osc1.NextSample(shape1, width1, pitch + offset1) * level1);
        if (level2 > 0.0f) mix = float(mix + osc2.NextSample(shape2, width2, pitch + offset2) * level2);
        if (level3 > 0.0f) mix = float(mix + osc3.NextSample(shape3, width3, pitch + offset3) * level3);
        if (drawsNoise) mix = float(mix + NextRandom(noise) * levelNoise);

        const float y = float(filter.Process(mix, sine));
        const double s = ampEnv.Value() * y * gain;
        sink(i, s * left, s * right);

        ampEnv.Advance(envelopeStep);
        if (i + 1 == end) break;  // the vibrato and the other envelopes stop with the voice
        phase += vibratoStep;
        filterEnv.Advance(envelopeStep);
        pitchEnv.Advance(envelopeStep);
    }
    vibratoPhase = phase;
    if (end != 0) sounding = false;
    if (drawsNoise) seed = noise;
    return rendered;
}
