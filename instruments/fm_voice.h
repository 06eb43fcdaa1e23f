#pragma once

#include <cstdint>

#include "devices/voice.h"
#include "dsp/envelope.h"
#include "dsp/sine.h"

class FmSynth;

// One note of an FmSynth: modulator (operator 1) into carrier (operator 2).
// The carrier's envelope decides how long the voice sounds.
class FmVoice final : public Voice {
public:
    explicit FmVoice(FmSynth* synth);

    // Operator output scale: the modulator's output is an index in radians
    // (modDepth squared times this at the envelope's peak), and an
    // operator's feedback index is its feedback squared, halved, times this.
    static constexpr double kOperatorScale = 13.25;

    void Process(double position, float** outputs, int32_t count) override;
    void NoteOn(int32_t note, int32_t velocity, float detune, float pan) override;
    void NoteOff() override;

    // Frequency ratio of an operator to the note: the whole ratio its coarse
    // tuning's description makes of coarse (1..33), plus a cubic -1..+1
    // from fine (0 at 0.5).
    static double OperatorRatio(float coarse, double fine);
    // sin 5a / 5 + sin 3a / 3: added to sin a, the start of a square wave.
    // V is a double, or a lane type (dsp/lane_math.h) for voices side by side.
    template <typename V>
    static V OddHarmonics(V angle) {
        return Sin(5.0 * angle) * 0.2 + Sin(3.0 * angle) * 0.3333333333333333;
    }
    // An operator's waveform: sin a + harmonics x OddHarmonics(a).
    template <typename V>
    static V Waveform(double harmonics, V angle) {
        // Without harmonics the sum is the sine alone, bit for bit: skip the
        // two extra sines.
        if (harmonics == 0.0) return Sin(angle);
        return harmonics * OddHarmonics(angle) + Sin(angle);
    }

    Envelope op1Env;
    Envelope op2Env;  // its end ends the voice
    // Phases in hertz-samples (frequency summed over the samples played);
    // the angle is 2 pi phase / sample rate. Never wrapped; NoteOn resets them.
    double op1Phase = 0.0;
    double op2Phase = 0.0;
    double op1Out = 0.0;  // last modulator sample, already scaled by 13.25
    double op2Out = 0.0;  // last carrier sample
};
