#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/envelope_lanes.h"
#include "dsp/lane_math.h"
#include "dsp/random.h"
#include "dsp/sv_filter.h"
#include "instruments/sinc_oscillator.h"
#include "instruments/subtractive_voice.h"
#include "instruments/subtractive_voice_settings.h"

// Where voices rendered side by side put their samples: added into two
// channels, voice after voice as each voice's own Process adds them (out0
// set), or stored per voice as StoringVoice::Store keeps them.
struct SubtractiveLaneOutput {
    float* out0 = nullptr;
    float* out1 = nullptr;
    std::array<double*, 4> left{};  // per lane, when out0 is null
    std::array<double*, 4> right{};
};

// SubtractiveVoice's render for V::kWidth voices at once, each in a lane of
// V (dsp/lane_math.h): the oscillators, filter, envelopes, vibrato and noise
// of each voice are loaded into the lanes, advanced sample by sample with
// the voice's own operations in its order, and put back. Every lane's
// values are the bits the voice's own Process gives. None of the voices
// may end within the samples rendered (SubtractiveVoice::EndsOn is 0), so
// every one renders and draws noise on each of them.
template <typename V>
class SubtractiveVoiceLanes {
public:
    static constexpr size_t kWidth = V::kWidth;

    // Renders voices[0..kWidth) of one synth for count samples; lane l draws
    // its noise from seeds[l], which moves on.
    static void Run(SubtractiveVoice* const* voices, int32_t count, int32_t* seeds, const SubtractiveLaneOutput& out) {
        const SubtractiveSynth& synth = *static_cast<const SubtractiveSynth*>(voices[0]->instrument);
        const SubtractiveVoiceSettings set(synth);
        SubtractiveVoiceLanes lanes(voices, synth);
        std::array<int32_t, kWidth> noise{};
        const bool drawsNoise = set.levelNoise > 0.0f;
        if (drawsNoise) std::copy(seeds, seeds + kWidth, noise.begin());
        for (int32_t i = 0; i < count; ++i) {
            const V s = lanes.Step(set, drawsNoise, noise);
            lanes.Write(out, i, s);
        }
        lanes.Save(voices);
        if (drawsNoise) std::copy(noise.begin(), noise.end(), seeds);
    }

private:
    SubtractiveVoiceLanes(SubtractiveVoice* const* voices, const SubtractiveSynth& synth) {
        const auto voice = [voices](size_t l) -> SubtractiveVoice& { return *voices[l]; };
        ampEnv.Load([&](size_t l) -> Envelope& { return voice(l).ampEnv; });
        filterEnv.Load([&](size_t l) -> Envelope& { return voice(l).filterEnv; });
        pitchEnv.Load([&](size_t l) -> Envelope& { return voice(l).pitchEnv; });
        LoadOscillator(osc1, voices, &SubtractiveVoice::osc1);
        LoadOscillator(osc2, voices, &SubtractiveVoice::osc2);
        LoadOscillator(osc3, voices, &SubtractiveVoice::osc3);
        LoadFilter(voices);
        filter.type = SvFilterType(synth.filterType);
        filter.damping = synth.filterDamping;
        phase = GatherLanes<V>([&](size_t l) { return voice(l).vibratoPhase; });
        notePitch = GatherLanes<V>([&](size_t l) { return double(voice(l).detune) + voice(l).note; });
        left = GatherLanes<V>([&](size_t l) { return double(float(std::sqrt(1.0 - voice(l).pan))); });
        right = GatherLanes<V>([&](size_t l) { return double(float(std::sqrt(double(voice(l).pan)))); });
    }

    // One sample of every lane: what the voice's loop works out before its
    // sink, and the steps after it.
    V Step(const SubtractiveVoiceSettings& set, bool drawsNoise, std::array<int32_t, kWidth>& noise) {
        constexpr double kMaxCutoff = SubtractiveVoiceSettings::kMaxCutoff;
        V c = set.cutoff + filterEnv.Value() * kMaxCutoff * set.filterDirection;
        c = Select(c < V(0.0), V(0.0), c);
        c = Select(c > V(kMaxCutoff), V(kMaxCutoff), c);
        filter.frequency = ToFloat(c);

        V pitch = pitchEnv.Value() * set.pitchEnvAmount + notePitch;
        if (set.vibratoAmount != 0.0f) {
            pitch = pitch + Sin(phase) * double(set.vibratoAmount);
        } else {
            const V needs = Not((pitch != V(0.0)) & IsFinite(pitch)) | Not(IsFinite(phase));
            if (AnyOf(needs)) pitch = Select(needs, pitch + Sin(phase) * double(set.vibratoAmount), pitch);
        }
        pitch = pitch + set.transpose;

        V mix = 0.0;
        if (set.level1 > 0.0f)
            mix = ToFloat(osc1.NextSample(set.shape1, set.width1, pitch + set.offset1) * double(set.level1));
        if (set.level2 > 0.0f) {
            mix = ToFloat(mix + osc2.NextSample(set.shape2, set.width2, pitch + set.offset2) * double(set.level2));
        }
        if (set.level3 > 0.0f) {
            mix = ToFloat(mix + osc3.NextSample(set.shape3, set.width3, pitch + set.offset3) * double(set.level3));
        }
        if (drawsNoise) {
            const V drawn = GatherLanes<V>([&noise](size_t l) { return NextRandom(noise[l]); });
            mix = ToFloat(mix + drawn * double(set.levelNoise));
        }

        const V y = ToFloat(filter.Process(mix));
        const V s = ampEnv.Value() * y * double(set.gain);
        ampEnv.Advance(set.envelopeStep);
        phase += set.vibratoStep;
        filterEnv.Advance(set.envelopeStep);
        pitchEnv.Advance(set.envelopeStep);
        return s;
    }

    void Write(const SubtractiveLaneOutput& out, int32_t i, V s) const {
        alignas(32) std::array<double, kWidth> toLeft, toRight;
        (s * left).Store(toLeft.data());
        (s * right).Store(toRight.data());
        if (out.out0 != nullptr) {
            for (size_t l = 0; l < kWidth; ++l) {
                out.out0[i] = float(out.out0[i] + toLeft[l]);
                out.out1[i] = float(out.out1[i] + toRight[l]);
            }
        } else {
            for (size_t l = 0; l < kWidth; ++l) {
                out.left[l][i] = toLeft[l];
                out.right[l][i] = toRight[l];
            }
        }
    }

    // The rate a lane's cache was worked out for, when every lane's is the
    // same; else none, so that every lane works its cache out again (from
    // its own values alone: the same bits it held for the same ones).
    template <typename Rate>
    static double CommonRate(SubtractiveVoice* const* voices, Rate&& rate) {
        for (size_t l = 1; l < kWidth; ++l) {
            if (rate(*voices[l]) != rate(*voices[0])) return 0.0;
        }
        return rate(*voices[0]);
    }

    static void LoadOscillator(BasicSincOscillator<V>& osc, SubtractiveVoice* const* voices,
                               SincOscillator SubtractiveVoice::*member) {
        const auto of = [voices, member](size_t l) -> const SincOscillator& { return voices[l]->*member; };
        osc.phase = GatherLanes<V>([&](size_t l) { return of(l).phase; });
        osc.integrator = GatherLanes<V>([&](size_t l) { return of(l).integrator; });
        osc.cachedPitch = GatherLanes<V>([&](size_t l) { return of(l).cachedPitch; });
        osc.half = GatherLanes<V>([&](size_t l) { return of(l).half; });
        osc.period = GatherLanes<V>([&](size_t l) { return of(l).period; });
        osc.drift = GatherLanes<V>([&](size_t l) { return of(l).drift; });
        osc.cachedRate = CommonRate(voices, [member](const SubtractiveVoice& v) { return (v.*member).cachedRate; });
    }

    static void SaveOscillator(const BasicSincOscillator<V>& osc, SubtractiveVoice* const* voices,
                               SincOscillator SubtractiveVoice::*member) {
        const auto of = [voices, member](size_t l) -> SincOscillator& { return voices[l]->*member; };
        ScatterLanes(osc.phase, [&](size_t l, double x) { of(l).phase = x; });
        ScatterLanes(osc.integrator, [&](size_t l, double x) { of(l).integrator = x; });
        ScatterLanes(osc.cachedPitch, [&](size_t l, double x) { of(l).cachedPitch = x; });
        ScatterLanes(osc.half, [&](size_t l, double x) { of(l).half = x; });
        ScatterLanes(osc.period, [&](size_t l, double x) { of(l).period = x; });
        ScatterLanes(osc.drift, [&](size_t l, double x) { of(l).drift = x; });
        for (size_t l = 0; l < kWidth; ++l) of(l).cachedRate = osc.cachedRate;
    }

    // The filter's fields that differ between voices.
    static constexpr std::array<SvFilter::Stored SvFilter::*, 6> kFilterFields = {
        &SvFilter::frequency, &SvFilter::lastInput, &SvFilter::low,
        &SvFilter::band,      &SvFilter::freqCoef,  &SvFilter::coefFrequency};
    static constexpr std::array<typename BasicSvFilter<V>::Stored BasicSvFilter<V>::*, 6> kLaneFields = {
        &BasicSvFilter<V>::frequency, &BasicSvFilter<V>::lastInput, &BasicSvFilter<V>::low,
        &BasicSvFilter<V>::band,      &BasicSvFilter<V>::freqCoef,  &BasicSvFilter<V>::coefFrequency};

    void LoadFilter(SubtractiveVoice* const* voices) {
        for (size_t f = 0; f < kFilterFields.size(); ++f) {
            filter.*kLaneFields[f] =
                GatherLanes<V>([&](size_t l) { return double(voices[l]->filter.*kFilterFields[f]); });
        }
        filter.coefRate = CommonRate(voices, [](const SubtractiveVoice& v) { return v.filter.coefRate; });
    }

    void Save(SubtractiveVoice* const* voices) const {
        const auto voice = [voices](size_t l) -> SubtractiveVoice& { return *voices[l]; };
        ampEnv.Save([&](size_t l) -> Envelope& { return voice(l).ampEnv; });
        filterEnv.Save([&](size_t l) -> Envelope& { return voice(l).filterEnv; });
        pitchEnv.Save([&](size_t l) -> Envelope& { return voice(l).pitchEnv; });
        SaveOscillator(osc1, voices, &SubtractiveVoice::osc1);
        SaveOscillator(osc2, voices, &SubtractiveVoice::osc2);
        SaveOscillator(osc3, voices, &SubtractiveVoice::osc3);
        ScatterLanes(phase, [&](size_t l, double x) { voice(l).vibratoPhase = x; });
        for (size_t f = 0; f < kFilterFields.size(); ++f) {
            ScatterLanes(filter.*kLaneFields[f],
                         [&](size_t l, double x) { voice(l).filter.*kFilterFields[f] = float(x); });
        }
        for (size_t l = 0; l < kWidth; ++l) {
            voice(l).filter.type = filter.type;
            voice(l).filter.damping = filter.damping;
            voice(l).filter.dampCoef = filter.dampCoef;
            voice(l).filter.coefRate = filter.coefRate;
        }
    }

    EnvelopeLanes<V> ampEnv, filterEnv, pitchEnv;
    BasicSincOscillator<V> osc1, osc2, osc3;
    BasicSvFilter<V> filter;
    V phase;      // vibrato, radians
    V notePitch;  // semitones
    V left, right;
};
