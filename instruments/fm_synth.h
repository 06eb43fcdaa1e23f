#pragma once

#include <array>
#include <cstdint>

#include "devices/instrument.h"
#include "instruments/fm_synth_parameters.h"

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
        Common,  // the six common settings, Common + Instrument::CommonParam
        ParamCount = Common + CommonCount
    };
    static_assert(ParamCount == kFmSynthParameters.size(), "one description per parameter");

    FmSynth();

    // In the units of kFmSynthParameters, whose descriptions give the defaults.
    float op1Harmonics = kFmSynthParameters[Op1Harmonics].Initial<float>();
    float op1Coarse = kFmSynthParameters[Op1Coarse].Initial<float>();
    float op1Fine = kFmSynthParameters[Op1Fine].Initial<float>();
    float op1Feedback = kFmSynthParameters[Op1Feedback].Initial<float>();
    float modDepth = kFmSynthParameters[ModDepth].Initial<float>();
    float op1Attack = kFmSynthParameters[Op1Attack].Initial<float>();
    float op1Decay = kFmSynthParameters[Op1Decay].Initial<float>();
    float op1Sustain = kFmSynthParameters[Op1Sustain].Initial<float>();
    float op1Release = kFmSynthParameters[Op1Release].Initial<float>();
    float op2Harmonics = kFmSynthParameters[Op2Harmonics].Initial<float>();
    float op2Coarse = kFmSynthParameters[Op2Coarse].Initial<float>();
    float op2Fine = kFmSynthParameters[Op2Fine].Initial<float>();
    float op2Feedback = kFmSynthParameters[Op2Feedback].Initial<float>();
    float op2Attack = kFmSynthParameters[Op2Attack].Initial<float>();
    float op2Decay = kFmSynthParameters[Op2Decay].Initial<float>();
    float op2Sustain = kFmSynthParameters[Op2Sustain].Initial<float>();
    float op2Release = kFmSynthParameters[Op2Release].Initial<float>();
    float volume = kFmSynthParameters[Volume].Initial<float>();

private:
    static const std::array<ParameterField, ParamCount> kFields;  // in Param order
};
