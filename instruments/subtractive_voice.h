#pragma once

#include <cstdint>

#include "devices/storing_voice.h"
#include "dsp/envelope.h"
#include "dsp/sine_memo.h"
#include "dsp/sv_filter.h"
#include "instruments/sinc_oscillator.h"

class SubtractiveSynth;

// One note of a SubtractiveSynth. Oscillators, filter and vibrato are never
// reset by a note: each note continues from where the voice's last one left
// them. Construction draws three start phases from the shared noise sequence.
// Voices rendered side by side write their state on every sample: each has
// cache lines of its own, so that two threads never write to one line.
class alignas(64) SubtractiveVoice final : public StoringVoice {
public:
    explicit SubtractiveVoice(SubtractiveSynth* synth);

    void Process(double position, float** outputs, int32_t count) override;
    void NoteOn(int32_t note, int32_t velocity, float detune, float pan) override;
    void NoteOff() override;
    int32_t NoiseDraws(int32_t count) const override;
    int32_t Store(double* left, double* right, int32_t count, int32_t& seed, SineMemo& sines) override;
    int32_t StoreSideBySide(StoringVoice* const* voices, int32_t count, double* const* left, double* const* right,
                            int32_t samples, int32_t* seeds, int32_t* stored, SineMemo& sines) override;

    // Of the next count samples, the one (1..count) on which the voice ends,
    // or 0 when it sounds through them all: the one account of when it ends.
    int32_t EndsOn(int32_t count) const;

    Envelope ampEnv;  // its end ends the voice
    Envelope filterEnv;
    Envelope pitchEnv;
    SincOscillator osc1;
    SincOscillator osc2;
    SincOscillator osc3;
    SvFilter filter;

private:
    // The voice's loop, writing through sink; returns the samples rendered.
    template <typename Sink>
    int32_t Run(Sink sink, int32_t count, int32_t& seed, SineMemo& sines);
};
