#pragma once

#include <cstdint>

#include "devices/instrument.h"

// Two-operator phase-modulation instrument: operator 1 modulates operator 2,
// which alone is heard. Both run at fixed ratios of the note frequency; the
// voices (FmVoice) read these fields while they play.
class FmSynth final : public Instrument {
public:
    enum Param : int32_t {
        Op1Harmonics,
        Op1Coarse,
        Op1Fine,
        Op1Feedback,
        ModDepth,
        Op1Attack,
        Op1Decay,
        Op1Sustain,
        Op1Release,
        Op2Harmonics,
        Op2Coarse,
        Op2Fine,
        Op2Feedback,
        Op2Attack,
        Op2Decay,
        Op2Sustain,
        Op2Release,
        Volume,
        VoiceCount,  // the six common settings, in the base's order
        VoiceDetune,
        VoiceSpread,
        VibratoFreq,
        VibratoAmount,
        PitchOffset,
        ParamCount
    };

    FmSynth();

    void SetParameter(int32_t index, float value) override;
    float GetParameter(int32_t index) override;

    float op1Harmonics = 0.0f;  // 0..1: share of odd harmonics in operator 1
    float op1Coarse = 0.0f;     // 0..1: whole ratio 1..33
    float op1Fine = 0.5f;       // 0..1: ratio offset -1..+1, 0 at 0.5
    float op1Feedback = 0.0f;   // 0..1
    float modDepth = 0.0f;      // 0..1: modulation of operator 2 by operator 1
    float op1Attack = 1.0f;     // ms
    float op1Decay = 1.0f;      // ms
    float op1Sustain = 1.0f;    // level 0..1
    float op1Release = 1.0f;    // ms
    float op2Harmonics = 0.0f;
    float op2Coarse = 0.0f;
    float op2Fine = 0.5f;
    float op2Feedback = 0.0f;
    float op2Attack = 1.0f;    // ms
    float op2Decay = 5.0f;     // ms
    float op2Sustain = 0.75f;  // level 0..1
    float op2Release = 1.5f;   // ms
    float volume = 0.8f;       // 0..1, squared into the output gain
};
