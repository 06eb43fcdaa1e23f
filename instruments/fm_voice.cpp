/*
 * Plays one FM note. NoteOn seeds both operators' phases from one random draw and starts their
 * envelopes from the synth's current settings. Process feeds the modulator into the carrier sample
 * by sample and adds the panned carrier into both channels. NoteOff releases both envelopes.
 * Process keeps phases, last outputs and vibrato in locals and writes them back at the end, so the
 * next call carries on where this one stopped.
 */
#include "instruments/fm_voice.h"

#include <cmath>

#include "dsp/curves.h"
#include "dsp/globals.h"
#include "dsp/pi.h"
#include "dsp/random.h"
#include "dsp/sine.h"
#include "instruments/fm_synth.h"
#include "instruments/fm_voice_settings.h"

FmVoice::FmVoice(FmSynth* synth) : Voice(synth) {}

double FmVoice::OperatorRatio(float coarse, double fine) {
    const double f = (fine - 0.5) * 2.0;
    // With coarse 0.04547 (ratio 2) and fine 0.75 the result is 2 + 0.125 = 2.125. At ratio 1 with
    // fine 0 the sum is 0 apart from the 1e-24.
    return kFmSynthParameters[FmSynth::Op1Coarse].description.also->toUnit(coarse) + f * f * f + 1e-24;
}

void FmVoice::NoteOn(int32_t note, int32_t velocity, float detune, float pan) {
    Voice::NoteOn(note, velocity, detune, pan);
    const FmSynth& synth = *static_cast<const FmSynth*>(instrument);
    // Within one hertz-sample of angle 0; the draw also moves the shared noise on.
    const double r = Random();
    op2Phase = r;
    // Both operators start from the same phase.
    op1Phase = r;
    op1Env.Start(synth.op1Attack, synth.op1Decay, synth.op1Sustain, synth.op1Release);
    op2Env.Start(synth.op2Attack, synth.op2Decay, synth.op2Sustain, synth.op2Release);
    op2Out = 0.0;
    op1Out = 0.0;
}

void FmVoice::NoteOff() {
    op1Env.Release();
    op2Env.Release();
}

void FmVoice::Process(double /*position*/, float** outputs, int32_t count) {
    if (count <= 0) return;
    const FmSynth& synth = *static_cast<const FmSynth*>(instrument);
    const FmVoiceSettings set(synth);
    const double sampleRate = set.sampleRate;
    // Equal-power pan: at 0.5 both gains are about 0.707; at 0 only the left channel gets the
    // sound.
    const float left = float(std::sqrt(1.0 - pan));
    const float right = float(std::sqrt(double(pan)));
    const double basePitch = double(detune) + note + set.transpose;  // semitones

    float* out0 = outputs[0];
    float* out1 = outputs[1];
    double phase1 = op1Phase;
    double phase2 = op2Phase;
    double out1Last = op1Out;
    double out2Last = op2Out;
    double vibrato = vibratoPhase;
    // The pitch is constant unless the vibrato moves it: the power of two
    // behind the frequency is recomputed only when its argument changes.
    double pitch = std::nan("");
    double frequency = 0.0;

    for (int32_t i = 0; i < count; ++i) {
        const double a1 = set.feedback1 * out1Last + 1e-24 + phase1 / sampleRate * 2.0 * kPi;
        out1Last = op1Env.Value() * (Waveform(set.harmonics1, a1) + 1e-24) * FmVoice::kOperatorScale;
        const double a2 = FmVoice::kOperatorScale * set.feedback2 * out2Last + 1e-24 + phase2 / sampleRate * 2.0 * kPi +
                          set.depth * out1Last;
        out2Last = op2Env.Value() * (Waveform(set.harmonics2, a2) + 1e-24);

        const double s = out2Last * set.gain;
        out0[i] = float(out0[i] + s * left);
        out1[i] = float(out1[i] + s * right);

        op2Env.Advance(set.envelopeStep);
        // Only the carrier envelope's end stops the voice, whatever the modulator's envelope is
        // doing.
        if (op2Env.IsFinished()) {
            // This sample is written; nothing after it is.
            sounding = false;
            break;
        }
        // The steps run in the same order as FmVoiceLanes::Step: carrier envelope, phases, then
        // modulator envelope. Lane results match this loop's bits only if the two orders stay the
        // same.
        set.MovePhases(basePitch, vibrato, pitch, frequency, phase1, phase2);
        op1Env.Advance(set.envelopeStep);
    }

    op1Phase = phase1;
    op2Phase = phase2;
    op1Out = out1Last;
    op2Out = out2Last;
    vibratoPhase = vibrato;
}
