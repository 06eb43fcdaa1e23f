#include "instruments/fm_synth.h"

#include <memory>

#include "dsp/curves.h"
#include "instruments/fm_voice.h"

constinit const std::array<ParameterField, FmSynth::ParamCount> FmSynth::kFields = parameter_kinds::Joined(
    std::array<ParameterField, Common>{
        FieldOf(&FmSynth::op1Harmonics),
        FieldOf(&FmSynth::op1Coarse),
        FieldOf(&FmSynth::op1Fine),
        FieldOf(&FmSynth::op1Feedback),
        FieldOf(&FmSynth::modDepth),
        FieldOf(&FmSynth::op1Attack),
        FieldOf(&FmSynth::op1Decay),
        FieldOf(&FmSynth::op1Sustain),
        FieldOf(&FmSynth::op1Release),
        FieldOf(&FmSynth::op2Harmonics),
        FieldOf(&FmSynth::op2Coarse),
        FieldOf(&FmSynth::op2Fine),
        FieldOf(&FmSynth::op2Feedback),
        FieldOf(&FmSynth::op2Attack),
        FieldOf(&FmSynth::op2Decay),
        FieldOf(&FmSynth::op2Sustain),
        FieldOf(&FmSynth::op2Release),
        FieldOf(&FmSynth::volume),
    },
    kInstrumentFields);

FmSynth::FmSynth() : Instrument(kFmSynthParameters, kFields) {
    for (auto& voice : voices) voice = std::make_unique<FmVoice>(this);
}
