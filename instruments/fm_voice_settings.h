#pragma once

#include "dsp/curves.h"
#include "dsp/globals.h"
#include "dsp/lane_math.h"
#include "dsp/lane_ops.h"
#include "dsp/sine.h"
#include "instruments/fm_synth.h"
#include "instruments/fm_voice.h"

// What an FmVoice's render takes from its synth's settings, worked out once
// per call; the same for one voice and for voices side by side in lanes.
struct FmVoiceSettings {
    explicit FmVoiceSettings(const FmSynth& synth)
        : sampleRate(globalSampleRate),
          vibratoStep(synth.vibratoFreq / sampleRate),
          envelopeStep(1000.0 / sampleRate),
          feedback1(double(synth.op1Feedback) * synth.op1Feedback * 0.5 + 1e-24),
          feedback2(double(synth.op2Feedback) * synth.op2Feedback * 0.5 + 1e-24),
          depth(float(double(synth.modDepth) * synth.modDepth + 1e-20f)),
          gain(Gain(synth.volume)),
          ratio1(FmVoice::OperatorRatio(synth.op1Coarse, synth.op1Fine)),
          ratio2(FmVoice::OperatorRatio(synth.op2Coarse, synth.op2Fine)),
          harmonics1(synth.op1Harmonics),
          harmonics2(synth.op2Harmonics),
          vibratoAmount(synth.vibratoAmount),
          transpose(synth.Transposition()) {}

    // Moves a voice's phases on by one sample: the vibrato's pitch, its
    // frequency (worked out again only when the pitch moved; in lanes, when
    // it moved in any, the others getting their own again), the operators'
    // phases and the vibrato. V is a double, or a lane type for voices side
    // by side.
    template <typename V>
    void MovePhases(V basePitch, V& vibrato, V& pitch, V& frequency, V& phase1, V& phase2) const {
        const V newPitch = basePitch + Sin(vibrato) * vibratoAmount;
        if (AnyOf(newPitch != pitch)) {
            pitch = newPitch;
            frequency = NoteToFrequency(pitch);
        }
        phase1 += ratio1 * frequency;
        phase2 += ratio2 * frequency;
        vibrato += vibratoStep;
    }

    static float Gain(float volume) {
        const double level = double(volume) * 0.4f;
        return float(level * level);
    }

    double sampleRate;
    double vibratoStep;   // radians per sample
    double envelopeStep;  // ms per sample
    double feedback1;
    double feedback2;
    float depth;
    float gain;
    double ratio1;
    double ratio2;
    double harmonics1;
    double harmonics2;
    double vibratoAmount;
    double transpose;  // semitones
};
