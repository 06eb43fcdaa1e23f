#include "instruments/subtractive_voice.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/globals.h"
#include "dsp/pi.h"
#include "dsp/random.h"
#include "instruments/instrument_lanes.h"
#include "instruments/subtractive_synth.h"
#include "instruments/subtractive_voice_settings.h"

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

int32_t SubtractiveVoice::StoreSideBySide(StoringVoice* const* voices, int32_t count, double* const* left,
                                          double* const* right, int32_t samples, int32_t* seeds, int32_t* stored,
                                          SineMemo& sines) {
    // Every voice of the group is one of this voice's synth's.
    std::array<SubtractiveVoice*, InstrumentLanes::kMaxWidth> group;
    const int32_t n = std::min(count, InstrumentLanes::kMaxWidth);
    for (int32_t k = 0; k < n; ++k) group[size_t(k)] = static_cast<SubtractiveVoice*>(voices[k]);
    return InstrumentLanes::Store(group.data(), n, left, right, samples, seeds, stored, sines);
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
    const SubtractiveVoiceSettings set(synth);
    filter.type = SvFilterType(synth.filterType);
    filter.damping = synth.filterDamping;
    const float left = float(std::sqrt(1.0 - pan));
    const float right = float(std::sqrt(double(pan)));
    const double notePitch = double(detune) + note;

    double phase = vibratoPhase;
    // The noise state in a register, as seed may sit beside another voice's
    // that another thread writes on every sample. A voice that draws no noise
    // leaves seed alone: other threads may be drawing from it meanwhile.
    const bool drawsNoise = set.levelNoise > 0.0f;
    int32_t noise = drawsNoise ? seed : 0;
    const int32_t end = EndsOn(count);
    const int32_t rendered = end != 0 ? end : count;
    for (int32_t i = 0; i < rendered; ++i) {
        double c = set.cutoff + filterEnv.Value() * SubtractiveVoiceSettings::kMaxCutoff * set.filterDirection;
        if (c < 0.0) c = 0.0;
        if (c > SubtractiveVoiceSettings::kMaxCutoff) c = SubtractiveVoiceSettings::kMaxCutoff;
        filter.frequency = float(c);

        double pitch = pitchEnv.Value() * set.pitchEnvAmount + notePitch;
        // Without vibrato the term is a zero, which leaves a finite non-zero
        // pitch exactly as it is: its sine is needed only otherwise.
        if (set.vibratoAmount != 0.0f || !(pitch != 0.0 && std::isfinite(pitch)) || !std::isfinite(phase)) {
            pitch = pitch + sines.Sin(phase) * set.vibratoAmount;
        }
        pitch = pitch + set.transpose;

        // A silent oscillator is not stepped: its phase waits for it.
        float mix = 0.0f;
        if (set.level1 > 0.0f) mix = float(osc1.NextSample(set.shape1, set.width1, pitch + set.offset1) * set.level1);
        if (set.level2 > 0.0f) {
            mix = float(mix + osc2.NextSample(set.shape2, set.width2, pitch + set.offset2) * set.level2);
        }
        if (set.level3 > 0.0f) {
            mix = float(mix + osc3.NextSample(set.shape3, set.width3, pitch + set.offset3) * set.level3);
        }
        if (drawsNoise) mix = float(mix + NextRandom(noise) * set.levelNoise);

        const float y = float(filter.Process(mix, sine));
        const double s = ampEnv.Value() * y * set.gain;
        sink(i, s * left, s * right);

        ampEnv.Advance(set.envelopeStep);
        if (i + 1 == end) break;  // the vibrato and the other envelopes stop with the voice
        phase += set.vibratoStep;
        filterEnv.Advance(set.envelopeStep);
        pitchEnv.Advance(set.envelopeStep);
    }
    vibratoPhase = phase;
    if (end != 0) sounding = false;
    if (drawsNoise) seed = noise;
    return rendered;
}
