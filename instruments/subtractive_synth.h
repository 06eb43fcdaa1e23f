#pragma once

#include <array>
#include <cstdint>

#include "devices/instrument.h"
#include "dsp/sine_memo.h"
#include "instruments/subtractive_synth_parameters.h"

// Three sinc oscillators and noise through a state-variable filter, with
// amplitude, filter and pitch envelopes. The voices (SubtractiveVoice) read
// these fields while they play.
class SubtractiveSynth final : public Instrument {
public:
    // Parameter order differs from the field order below: the pitch envelope
    // comes after the common settings here.
    enum Param : int32_t {
        Osc1Shape,
        Osc1Width,
        Osc1Level,
        Osc1Coarse,
        Osc1Fine,
        Osc2Shape,
        Osc2Width,
        Osc2Level,
        Osc2Coarse,
        Osc2Fine,
        Osc3Shape,
        Osc3Width,
        Osc3Level,
        Osc3Coarse,
        Osc3Fine,
        NoiseLevel,
        FilterType,
        Cutoff,
        FilterDamping,
        FilterEnvAmount,
        AmpAttack,
        AmpDecay,
        AmpSustain,
        AmpRelease,
        FilterAttack,
        FilterDecay,
        FilterSustain,
        FilterRelease,
        Volume,
        Common,  // the six common settings, Common + Instrument::CommonParam
        PitchAttack = Common + CommonCount,
        PitchDecay,
        PitchSustain,
        PitchRelease,
        PitchEnvAmount,
        ParamCount
    };
    static_assert(ParamCount == kSubtractiveSynthParameters.size(), "one description per parameter");

    SubtractiveSynth();

    // In the units of kSubtractiveSynthParameters, whose descriptions give the defaults.
    float osc1Shape = kSubtractiveSynthParameters[Osc1Shape].Initial<float>();
    float osc1Width = kSubtractiveSynthParameters[Osc1Width].Initial<float>();
    float osc1Level = kSubtractiveSynthParameters[Osc1Level].Initial<float>();
    float osc1Coarse = kSubtractiveSynthParameters[Osc1Coarse].Initial<float>();
    float osc1Fine = kSubtractiveSynthParameters[Osc1Fine].Initial<float>();
    float osc2Shape = kSubtractiveSynthParameters[Osc2Shape].Initial<float>();
    float osc2Width = kSubtractiveSynthParameters[Osc2Width].Initial<float>();
    float osc2Level = kSubtractiveSynthParameters[Osc2Level].Initial<float>();
    float osc2Coarse = kSubtractiveSynthParameters[Osc2Coarse].Initial<float>();
    float osc2Fine = kSubtractiveSynthParameters[Osc2Fine].Initial<float>();
    float osc3Shape = kSubtractiveSynthParameters[Osc3Shape].Initial<float>();
    float osc3Width = kSubtractiveSynthParameters[Osc3Width].Initial<float>();
    float osc3Level = kSubtractiveSynthParameters[Osc3Level].Initial<float>();
    float osc3Coarse = kSubtractiveSynthParameters[Osc3Coarse].Initial<float>();
    float osc3Fine = kSubtractiveSynthParameters[Osc3Fine].Initial<float>();
    float noiseLevel = kSubtractiveSynthParameters[NoiseLevel].Initial<float>();
    int32_t filterType = kSubtractiveSynthParameters[FilterType].Initial<int32_t>();
    float cutoff = kSubtractiveSynthParameters[Cutoff].Initial<float>();
    float filterDamping = kSubtractiveSynthParameters[FilterDamping].Initial<float>();
    float filterEnvAmount = kSubtractiveSynthParameters[FilterEnvAmount].Initial<float>();
    float ampAttack = kSubtractiveSynthParameters[AmpAttack].Initial<float>();
    float ampDecay = kSubtractiveSynthParameters[AmpDecay].Initial<float>();
    float ampSustain = kSubtractiveSynthParameters[AmpSustain].Initial<float>();
    float ampRelease = kSubtractiveSynthParameters[AmpRelease].Initial<float>();
    float filterAttack = kSubtractiveSynthParameters[FilterAttack].Initial<float>();
    float filterDecay = kSubtractiveSynthParameters[FilterDecay].Initial<float>();
    float filterSustain = kSubtractiveSynthParameters[FilterSustain].Initial<float>();
    float filterRelease = kSubtractiveSynthParameters[FilterRelease].Initial<float>();
    float pitchAttack = kSubtractiveSynthParameters[PitchAttack].Initial<float>();
    float pitchDecay = kSubtractiveSynthParameters[PitchDecay].Initial<float>();
    float pitchSustain = kSubtractiveSynthParameters[PitchSustain].Initial<float>();
    float pitchRelease = kSubtractiveSynthParameters[PitchRelease].Initial<float>();
    float pitchEnvAmount = kSubtractiveSynthParameters[PitchEnvAmount].Initial<float>();
    float volume = kSubtractiveSynthParameters[Volume].Initial<float>();

    // Shared by the voices for their vibrato and filter sines, which voices
    // started together ask for with the same arguments.
    SineMemo sines;

protected:
    // Its voices draw their start phases when they are built, not when they start.
    bool StartsDrawNoise() const override { return false; }
    bool VoicesDrawNoise() const override { return noiseLevel != 0.0f; }

private:
    static const std::array<ParameterField, ParamCount> kFields;  // in Param order
};
