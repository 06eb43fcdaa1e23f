#include "instruments/fm_voice.h"

#include <cmath>

#include "dsp/curves.h"
#include "dsp/globals.h"
#include "dsp/pi.h"
#include "dsp/random.h"
#include "dsp/sine.h"
#include "instruments/fm_synth.h"

FmVoice::FmVoice(FmSynth* synth) : Voice(synth) {}

double FmVoice::OperatorRatio(float coarse, double fine) {
    const double f = (fine - 0.5) * 2.0;
    return kFmSynthParameters[FmSynth::Op1Coarse].description.also->toUnit(coarse) + f * f * f + 1e-24;
}

double FmVoice::OddHarmonics(double angle) { return Sin(5.0 * angle) * 0.2 + Sin(3.0 * angle) * 0.3333333333333333; }

double FmVoice::Waveform(double harmonics, double angle) {
    // Without harmonics the sum is the sine alone, bit for bit: skip the
    // two extra sines.
    if (harmonics == 0.0) return Sin(angle);
    return harmonics * OddHarmonics(angle) + Sin(angle);
}

void FmVoice::NoteOn(int32_t note, int32_t velocity, float detune, float pan) {
    Voice::NoteOn(note, velocity, detune, pan);
    const FmSynth& synth = *static_cast<const FmSynth*>(instrument);
    // Within one hertz-sample of angle 0; the draw also moves the shared noise on.
    const double r = Random();
    op2Phase = r;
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
    const double sampleRate = globalSampleRate;

    const double vibratoStep = synth.vibratoFreq / sampleRate;  // radians per sample
    const double envelopeStep = 1000.0 / sampleRate;            // ms per sample
    const double feedback1 = double(synth.op1Feedback) * synth.op1Feedback * 0.5 + 1e-24;
    const double feedback2 = double(synth.op2Feedback) * synth.op2Feedback * 0.5 + 1e-24;
    const float depth = float(double(synth.modDepth) * synth.modDepth + 1e-20f);
    const double level = double(synth.volume) * 0.4f;
    const float gain = float(level * level);
    const float left = float(std::sqrt(1.0 - pan));
    const float right = float(std::sqrt(double(pan)));
    const double basePitch = double(detune) + note + synth.Transposition();  // semitones
    const double ratio1 = OperatorRatio(synth.op1Coarse, synth.op1Fine);
    const double ratio2 = OperatorRatio(synth.op2Coarse, synth.op2Fine);
    const double harmonics1 = synth.op1Harmonics;
    const double harmonics2 = synth.op2Harmonics;
    const double vibratoAmount = synth.vibratoAmount;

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
        const double a1 = feedback1 * out1Last + 1e-24 + phase1 / sampleRate * 2.0 * kPi;
        out1Last = op1Env.Value() * (Waveform(harmonics1, a1) + 1e-24) * kOperatorScale;
        const double a2 =
            kOperatorScale * feedback2 * out2Last + 1e-24 + phase2 / sampleRate * 2.0 * kPi + depth * out1Last;
        out2Last = op2Env.Value() * (Waveform(harmonics2, a2) + 1e-24);

        const double s = out2Last * gain;
        out0[i] = float(out0[i] + s * left);
        out1[i] = float(out1[i] + s * right);

        op2Env.Advance(envelopeStep);
        if (op2Env.IsFinished()) {
            // This sample is written; nothing after it is.
            sounding = false;
            break;
        }
        const double newPitch = basePitch + Sin(vibrato) * vibratoAmount;
        if (newPitch != pitch) {
            pitch = newPitch;
            frequency = NoteToFrequency(pitch);
        }
        phase1 += ratio1 * frequency;
        phase2 += ratio2 * frequency;
        vibrato += vibratoStep;
        op1Env.Advance(envelopeStep);
    }

    op1Phase = phase1;
    op2Phase = phase2;
    op1Out = out1Last;
    op2Out = out2Last;
    vibratoPhase = vibrato;
}
