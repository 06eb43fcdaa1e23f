#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/envelope_lanes.h"
#include "dsp/lane_math.h"
#include "dsp/pi.h"
#include "instruments/fm_voice.h"
#include "instruments/fm_voice_settings.h"

// FmVoice::Process for V::kWidth voices at once, each in a lane of V
// (dsp/lane_math.h), as SubtractiveVoiceLanes does for the subtractive
// voice: every lane's values are the bits of the voice's own Process, added
// into the channels in voice order. None of the voices may end within the
// samples rendered (its carrier's envelope does not finish in them).
template <typename V>
class FmVoiceLanes {
public:
    static constexpr size_t kWidth = V::kWidth;

    static void Run(FmVoice* const* voices, int32_t count, float* out0, float* out1) {
        const FmVoiceSettings set(*static_cast<const FmSynth*>(voices[0]->instrument));
        FmVoiceLanes lanes(voices, set);
        for (int32_t i = 0; i < count; ++i) {
            const V s = lanes.Step(set);
            alignas(32) std::array<double, kWidth> toLeft, toRight;
            (s * lanes.left).Store(toLeft.data());
            (s * lanes.right).Store(toRight.data());
            for (size_t l = 0; l < kWidth; ++l) {
                out0[i] = float(out0[i] + toLeft[l]);
                out1[i] = float(out1[i] + toRight[l]);
            }
        }
        lanes.Save(voices);
    }

private:
    FmVoiceLanes(FmVoice* const* voices, const FmVoiceSettings& set) {
        const auto voice = [voices](size_t l) -> FmVoice& { return *voices[l]; };
        op1Env.Load([&](size_t l) -> Envelope& { return voice(l).op1Env; });
        op2Env.Load([&](size_t l) -> Envelope& { return voice(l).op2Env; });
        phase1 = GatherLanes<V>([&](size_t l) { return voice(l).op1Phase; });
        phase2 = GatherLanes<V>([&](size_t l) { return voice(l).op2Phase; });
        out1Last = GatherLanes<V>([&](size_t l) { return voice(l).op1Out; });
        out2Last = GatherLanes<V>([&](size_t l) { return voice(l).op2Out; });
        vibrato = GatherLanes<V>([&](size_t l) { return voice(l).vibratoPhase; });
        basePitch = GatherLanes<V>([&](size_t l) { return double(voice(l).detune) + voice(l).note + set.transpose; });
        left = GatherLanes<V>([&](size_t l) { return double(float(std::sqrt(1.0 - voice(l).pan))); });
        right = GatherLanes<V>([&](size_t l) { return double(float(std::sqrt(double(voice(l).pan)))); });
    }

    // One sample of every lane: the value the voice's loop adds, and its steps.
    V Step(const FmVoiceSettings& set) {
        constexpr double kScale = FmVoice::kOperatorScale;
        const double rate = set.sampleRate;
        const V a1 = set.feedback1 * out1Last + 1e-24 + phase1 / rate * 2.0 * kPi;
        out1Last = op1Env.Value() * (FmVoice::Waveform(set.harmonics1, a1) + 1e-24) * kScale;
        const V a2 =
            kScale * set.feedback2 * out2Last + 1e-24 + phase2 / rate * 2.0 * kPi + double(set.depth) * out1Last;
        out2Last = op2Env.Value() * (FmVoice::Waveform(set.harmonics2, a2) + 1e-24);
        const V s = out2Last * double(set.gain);

        op2Env.Advance(set.envelopeStep);
        set.MovePhases(basePitch, vibrato, pitch, frequency, phase1, phase2);
        op1Env.Advance(set.envelopeStep);
        return s;
    }

    void Save(FmVoice* const* voices) const {
        const auto voice = [voices](size_t l) -> FmVoice& { return *voices[l]; };
        op1Env.Save([&](size_t l) -> Envelope& { return voice(l).op1Env; });
        op2Env.Save([&](size_t l) -> Envelope& { return voice(l).op2Env; });
        ScatterLanes(phase1, [&](size_t l, double x) { voice(l).op1Phase = x; });
        ScatterLanes(phase2, [&](size_t l, double x) { voice(l).op2Phase = x; });
        ScatterLanes(out1Last, [&](size_t l, double x) { voice(l).op1Out = x; });
        ScatterLanes(out2Last, [&](size_t l, double x) { voice(l).op2Out = x; });
        ScatterLanes(vibrato, [&](size_t l, double x) { voice(l).vibratoPhase = x; });
    }

    EnvelopeLanes<V> op1Env, op2Env;
    V phase1, phase2;        // hertz-samples
    V out1Last, out2Last;    // the operators' last samples
    V vibrato;               // radians
    V basePitch;             // semitones
    V pitch = std::nan("");  // the pitch frequency is for
    V frequency = 0.0;       // Hz
    V left, right;
};
