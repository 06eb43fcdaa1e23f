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

    SubtractiveSynth();

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using namespace subtractive_synth_parameters;
        using parameter_kinds::Hz;
        using parameter_kinds::Level;
        using parameter_kinds::Ms;
        using S = SubtractiveSynth;
        return parameter_kinds::Joined(
            std::to_array<Parameter>({
                {Osc1Shape, Level("osc1Shape", 0.0, "0 sawtooth .. 1 pulse"), &S::osc1Shape},
                {Osc1Width, Width("osc1Width"), &S::osc1Width},
                {Osc1Level, Level("osc1Level", 1.0, "level (squared)"), &S::osc1Level},
                {Osc1Coarse, Coarse("osc1Coarse"), &S::osc1Coarse},
                {Osc1Fine, Level("osc1Fine", 0.0, "tuning upwards", "st"), &S::osc1Fine},
                {Osc2Shape, Level("osc2Shape", 0.0, "as for oscillator 1"), &S::osc2Shape},
                {Osc2Width, Width("osc2Width"), &S::osc2Width},
                {Osc2Level, Level("osc2Level", 0.0, "level (squared); silent by default"), &S::osc2Level},
                {Osc2Coarse, Coarse("osc2Coarse"), &S::osc2Coarse},
                {Osc2Fine, Level("osc2Fine", 0.0, "tuning upwards", "st"), &S::osc2Fine},
                {Osc3Shape, Level("osc3Shape", 0.0, "as for oscillator 1"), &S::osc3Shape},
                {Osc3Width, Width("osc3Width"), &S::osc3Width},
                {Osc3Level, Level("osc3Level", 0.0, "level (squared); silent by default"), &S::osc3Level},
                {Osc3Coarse, Coarse("osc3Coarse"), &S::osc3Coarse},
                {Osc3Fine, Level("osc3Fine", 0.0, "tuning upwards", "st"), &S::osc3Fine},
                {NoiseLevel, Level("noiseLevel", 0.0, "white noise level (squared)"), &S::noiseLevel},
                {FilterType, parameter_kinds::StepsIn<3>("", "filterType", 0.0, "filter response", kFilterTypes),
                 &S::filterType},
                {Cutoff, Hz("cutoff", 19980.0, "filter cutoff"), &S::cutoff},
                {FilterDamping,
                 {"filterDamping", "", Flipped, FromFlipped, 1.0, "1 smooth, towards 0 more resonant"},
                 &S::filterDamping},
                {FilterEnvAmount,
                 Level("filterEnvAmount", 0.5,
                       "filter envelope: 0.5 none, 1 opens the filter by up to 19,980 Hz, 0 closes it"),
                 &S::filterEnvAmount},
                {AmpAttack, Ms("ampAttack", 1.0, "amplitude envelope"), &S::ampAttack},
                {AmpDecay, Ms("ampDecay", 5.0, "amplitude envelope"), &S::ampDecay},
                {AmpSustain, Level("ampSustain", 0.5, "amplitude envelope"), &S::ampSustain},
                {AmpRelease, Ms("ampRelease", 1.5, "amplitude envelope"), &S::ampRelease},
                {FilterAttack, Ms("filterAttack", 1.0, "filter envelope"), &S::filterAttack},
                {FilterDecay, Ms("filterDecay", 5.0, "filter envelope"), &S::filterDecay},
                {FilterSustain, Level("filterSustain", 1.0, "filter envelope"), &S::filterSustain},
                {FilterRelease, Ms("filterRelease", 1.5, "filter envelope"), &S::filterRelease},
                {Volume, Level("volume", 0.5, "output level (squared)"), &S::volume},
            }),
            CommonParameters(Common),
            std::to_array<Parameter>({
                {PitchAttack, Ms("pitchAttack", 1.0, "pitch envelope"), &S::pitchAttack},
                {PitchDecay, Ms("pitchDecay", 5.0, "pitch envelope"), &S::pitchDecay},
                {PitchSustain, Level("pitchSustain", 0.5, "pitch envelope"), &S::pitchSustain},
                {PitchRelease, Ms("pitchRelease", 1.5, "pitch envelope"), &S::pitchRelease},
                {PitchEnvAmount,
                 parameter_kinds::BipolarIn<36>("st", "pitchEnvAmount", 0.0,
                                                "how far the pitch envelope bends the note"),
                 &S::pitchEnvAmount},
            }));
    }

    // In the units of the table's descriptions, which give the defaults.
    float osc1Shape;
    float osc1Width;
    float osc1Level;
    float osc1Coarse;  // normalised: the voices take the semitones from its description
    float osc1Fine;
    float osc2Shape;
    float osc2Width;
    float osc2Level;
    float osc2Coarse;  // normalised, as osc1Coarse
    float osc2Fine;
    float osc3Shape;
    float osc3Width;
    float osc3Level;
    float osc3Coarse;  // normalised, as osc1Coarse
    float osc3Fine;
    float noiseLevel;
    int32_t filterType;
    float cutoff;
    float filterDamping;
    float filterEnvAmount;
    float ampAttack;
    float ampDecay;
    float ampSustain;
    float ampRelease;
    float filterAttack;
    float filterDecay;
    float filterSustain;
    float filterRelease;
    float pitchAttack;
    float pitchDecay;
    float pitchSustain;
    float pitchRelease;
    float pitchEnvAmount;
    float volume;

    // The whole semitones an oscillator's coarse tuning stands for.
    static double CoarseSemitones(float coarse);

    // Shared by the voices for their vibrato and filter sines, which voices
    // started together ask for with the same arguments.
    SineMemo sines;

protected:
    // Its voices draw their start phases when they are built, not when they start.
    bool StartsDrawNoise() const override { return false; }
    bool VoicesDrawNoise() const override { return noiseLevel != 0.0f; }
    // Side by side in vector lanes where the processor has them (InstrumentLanes).
    void ProcessVoices(double position, float* c0, float* c1, int32_t n) override;
};

inline constexpr auto kSubtractiveSynthParameters = SubtractiveSynth::Table();
static_assert(kSubtractiveSynthParameters.size() == SubtractiveSynth::ParamCount &&
                  Parameter::InIndexOrder(kSubtractiveSynthParameters),
              "each Param names its own line");

inline double SubtractiveSynth::CoarseSemitones(float coarse) {
    return kSubtractiveSynthParameters[Osc1Coarse].description.also->toUnit(coarse);
}
