#include "instruments/subtractive_synth.h"

#include <memory>
#include <utility>

#include "instruments/subtractive_voice.h"

constinit const std::array<ParameterField, SubtractiveSynth::ParamCount> SubtractiveSynth::kFields =
    parameter_kinds::Joined(
        std::array<ParameterField, Common>{
            FieldOf(&SubtractiveSynth::osc1Shape),     FieldOf(&SubtractiveSynth::osc1Width),
            FieldOf(&SubtractiveSynth::osc1Level),     FieldOf(&SubtractiveSynth::osc1Coarse),
            FieldOf(&SubtractiveSynth::osc1Fine),      FieldOf(&SubtractiveSynth::osc2Shape),
            FieldOf(&SubtractiveSynth::osc2Width),     FieldOf(&SubtractiveSynth::osc2Level),
            FieldOf(&SubtractiveSynth::osc2Coarse),    FieldOf(&SubtractiveSynth::osc2Fine),
            FieldOf(&SubtractiveSynth::osc3Shape),     FieldOf(&SubtractiveSynth::osc3Width),
            FieldOf(&SubtractiveSynth::osc3Level),     FieldOf(&SubtractiveSynth::osc3Coarse),
            FieldOf(&SubtractiveSynth::osc3Fine),      FieldOf(&SubtractiveSynth::noiseLevel),
            FieldOf(&SubtractiveSynth::filterType),    FieldOf(&SubtractiveSynth::cutoff),
            FieldOf(&SubtractiveSynth::filterDamping), FieldOf(&SubtractiveSynth::filterEnvAmount),
            FieldOf(&SubtractiveSynth::ampAttack),     FieldOf(&SubtractiveSynth::ampDecay),
            FieldOf(&SubtractiveSynth::ampSustain),    FieldOf(&SubtractiveSynth::ampRelease),
            FieldOf(&SubtractiveSynth::filterAttack),  FieldOf(&SubtractiveSynth::filterDecay),
            FieldOf(&SubtractiveSynth::filterSustain), FieldOf(&SubtractiveSynth::filterRelease),
            FieldOf(&SubtractiveSynth::volume),
        },
        kInstrumentFields,
        std::array<ParameterField, ParamCount - PitchAttack>{
            FieldOf(&SubtractiveSynth::pitchAttack),
            FieldOf(&SubtractiveSynth::pitchDecay),
            FieldOf(&SubtractiveSynth::pitchSustain),
            FieldOf(&SubtractiveSynth::pitchRelease),
            FieldOf(&SubtractiveSynth::pitchEnvAmount),
        });

// The voices draw their start phases from the shared noise sequence here,
// three per voice, in voice order.
SubtractiveSynth::SubtractiveSynth() : Instrument(kSubtractiveSynthParameters, kFields) {
    for (size_t k = 0; k < voices.size(); ++k) {
        auto voice = std::make_unique<SubtractiveVoice>(this);
        storingVoices[k] = voice.get();
        voices[k] = std::move(voice);
    }
}
