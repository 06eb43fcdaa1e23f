/*
 * Declares the FM instrument in three parts: a Param index for each parameter, a constexpr table
 * tying each index to its description and the float field it sets, and the fields the voices read.
 * The table, joined with the common parameters, becomes kFmSynthParameters, from which the
 * constructor loads its defaults. The static_assert at the end checks the table's length against
 * ParamCount and its index order. A new Param must therefore get its own line at the matching
 * position.
 */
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
    // Each enumerator's value is its line's position in Table(), so the order here must match the
    // table's order.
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
        // Volume is 17, so Common is 18 and ParamCount is 18 + CommonCount.
        ParamCount = Common + CommonCount
    };

    FmSynth();

    // Its parameters, one line each: index, description, field.
    static constexpr auto Table() {
        using fm_synth_parameters::Coarse;
        using parameter_kinds::Level;
        using parameter_kinds::Ms;
        // Joined appends the common parameters after these eighteen lines, starting at index
        // Common.
        return parameter_kinds::Joined(
            std::to_array<Parameter>({
                {Op1Harmonics, Level("op1Harmonics", 0.0, "odd harmonics in operator 1's wave (0 sine, 1 square-like)"),
                 &FmSynth::op1Harmonics},
                {Op1Coarse,
                 Coarse("op1Coarse", "op1Ratio",
                        "operator 1's frequency ratio: the whole number floor(x × 32.99) + 1 (a ratio r written as "
                        "such is stored as (r − 0.5) / 32.99, the middle of its step)"),
                 &FmSynth::op1Coarse},
                {Op1Fine, Level("op1Fine", 0.5, "adds ((x − 0.5) × 2)³ to the ratio: −1..+1, none at 0.5"),
                 &FmSynth::op1Fine},
                {Op1Feedback, Level("op1Feedback", 0.0, "operator 1 modulating itself"), &FmSynth::op1Feedback},
                {ModDepth, Level("modDepth", 0.0, "how strongly operator 1 modulates operator 2 (squared)"),
                 &FmSynth::modDepth},
                {Op1Attack, Ms("op1Attack", 1.0, "operator 1's envelope"), &FmSynth::op1Attack},
                {Op1Decay, Ms("op1Decay", 1.0, "operator 1's envelope"), &FmSynth::op1Decay},
                {Op1Sustain, Level("op1Sustain", 1.0, "operator 1's envelope"), &FmSynth::op1Sustain},
                {Op1Release, Ms("op1Release", 1.0, "operator 1's envelope"), &FmSynth::op1Release},
                {Op2Harmonics, Level("op2Harmonics", 0.0, "odd harmonics in operator 2's wave"),
                 &FmSynth::op2Harmonics},
                {Op2Coarse, Coarse("op2Coarse", "op2Ratio", "operator 2's frequency ratio, as for operator 1"),
                 &FmSynth::op2Coarse},
                {Op2Fine, Level("op2Fine", 0.5, "operator 2's fine ratio, as for operator 1"), &FmSynth::op2Fine},
                {Op2Feedback, Level("op2Feedback", 0.0, "operator 2 modulating itself"), &FmSynth::op2Feedback},
                {Op2Attack, Ms("op2Attack", 1.0, "operator 2's envelope: the note's loudness"), &FmSynth::op2Attack},
                {Op2Decay, Ms("op2Decay", 5.0, "operator 2's envelope: the note's loudness"), &FmSynth::op2Decay},
                {Op2Sustain, Level("op2Sustain", 0.75, "operator 2's envelope: the note's loudness"),
                 &FmSynth::op2Sustain},
                {Op2Release, Ms("op2Release", 1.5, "operator 2's envelope: the note's loudness"), &FmSynth::op2Release},
                {Volume, Level("volume", 0.8, "output level (squared)"), &FmSynth::volume},
            }),
            CommonParameters(Common));
    }

    // In the units of the table's descriptions, which give the defaults.
    float op1Harmonics;
    // For example, 0 gives floor(0) + 1 = 1, and 1 gives floor(32.99) + 1 = 33. Ratio 2 is stored
    // as 1.5 / 32.99 ≈ 0.04547, which maps back to floor(1.5) + 1 = 2.
    float op1Coarse;  // normalised: the voices take the ratio from its description
    // For example, 0.75 gives (0.25 × 2)³ = 0.125, added to the coarse ratio.
    float op1Fine;
    float op1Feedback;
    // For example, 0.5 gives a depth of 0.25.
    float modDepth;
    float op1Attack;
    float op1Decay;
    float op1Sustain;
    float op1Release;
    float op2Harmonics;
    float op2Coarse;  // normalised, as op1Coarse
    float op2Fine;
    float op2Feedback;
    float op2Attack;
    float op2Decay;
    float op2Sustain;
    float op2Release;
    // The gain is (0.4 × volume)², so the default 0.8 gives 0.32² = 0.1024.
    float volume;

protected:
    // Side by side in vector lanes where the processor has them (InstrumentLanes).
    void ProcessVoices(double position, float* c0, float* c1, int32_t n) override;
};

// Built at compile time, so the static_assert below can check it.
inline constexpr auto kFmSynthParameters = FmSynth::Table();
static_assert(kFmSynthParameters.size() == FmSynth::ParamCount && Parameter::InIndexOrder(kFmSynthParameters),
              "each Param names its own line");
