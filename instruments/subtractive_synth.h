#pragma once

#include <cstdint>

#include "devices/instrument.h"
#include "dsp/sine_memo.h"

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
        VoiceCount,  // the six common settings, in the base's order
        VoiceDetune,
        VoiceSpread,
        VibratoFreq,
        VibratoAmount,
        PitchOffset,
        PitchAttack,
        PitchDecay,
        PitchSustain,
        PitchRelease,
        PitchEnvAmount,
        ParamCount
    };

    SubtractiveSynth();

    void SetParameter(int32_t index, float value) override;
    float GetParameter(int32_t index) override;

    float osc1Shape = 0.0f;   // 0 sawtooth .. 1 pulse
    float osc1Width = 0.5f;   // pulse width, fraction of the period (1 - parameter)
    float osc1Level = 1.0f;   // 0..1, squared when used
    float osc1Coarse = 0.0f;  // 0..1: 0..24 whole semitones
    float osc1Fine = 0.0f;    // 0..1 semitone
    float osc2Shape = 0.0f;
    float osc2Width = 0.5f;
    float osc2Level = 0.0f;
    float osc2Coarse = 0.0f;
    float osc2Fine = 0.0f;
    float osc3Shape = 0.0f;
    float osc3Width = 0.5f;
    float osc3Level = 0.0f;
    float osc3Coarse = 0.0f;
    float osc3Fine = 0.0f;
    float noiseLevel = 0.0f;       // 0..1, squared when used
    int32_t filterType = 0;        // SvFilterType: low, high, band, notch
    float cutoff = 19980.0f;       // Hz
    float filterDamping = 1.0f;    // inverse resonance (1 - parameter)
    float filterEnvAmount = 0.5f;  // 0 full downwards, 0.5 none, 1 full upwards
    float ampAttack = 1.0f;        // ms
    float ampDecay = 5.0f;         // ms
    float ampSustain = 0.5f;       // level
    float ampRelease = 1.5f;       // ms
    float filterAttack = 1.0f;     // ms
    float filterDecay = 5.0f;      // ms
    float filterSustain = 1.0f;    // level
    float filterRelease = 1.5f;    // ms
    float pitchAttack = 1.0f;      // ms
    float pitchDecay = 5.0f;       // ms
    float pitchSustain = 0.5f;     // level
    float pitchRelease = 1.5f;     // ms
    float pitchEnvAmount = 0.0f;   // semitones, -36..+36
    float volume = 0.5f;           // 0..1, squared into the output gain

    // Shared by the voices for their vibrato and filter sines, which voices
    // started together ask for with the same arguments.
    SineMemo sines;

protected:
    bool RendersVoicesApart() const override { return true; }
    // Its voices draw their start phases when they are built, not when they start.
    bool StartsDrawNoise() const override { return false; }
    bool VoicesDrawNoise() const override { return noiseLevel != 0.0f; }
};
