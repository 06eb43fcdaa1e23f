#include "instruments/fm_synth.h"

#include <memory>

#include "dsp/curves.h"
#include "instruments/fm_voice.h"

FmSynth::FmSynth() : Instrument(int32_t(kFmSynthParameters.size())) {
    for (auto& voice : voices) voice = std::make_unique<FmVoice>(this);
}

void FmSynth::SetParameter(int32_t index, float value) {
    if (index < 0 || index >= ParamCount) return;
    if (index >= VoiceCount && index <= PitchOffset) return SetCommonParameter(CommonParam(index - VoiceCount), value);
    const ParameterDescription& parameter = kFmSynthParameters[size_t(index)];
    switch (index) {
        case Op1Harmonics: parameter.Store(op1Harmonics, value); break;
        case Op1Coarse: parameter.Store(op1Coarse, value); break;
        case Op1Fine: parameter.Store(op1Fine, value); break;
        case Op1Feedback: parameter.Store(op1Feedback, value); break;
        case ModDepth: parameter.Store(modDepth, value); break;
        case Op1Attack: parameter.Store(op1Attack, value); break;
        case Op1Decay: parameter.Store(op1Decay, value); break;
        case Op1Sustain: parameter.Store(op1Sustain, value); break;
        case Op1Release: parameter.Store(op1Release, value); break;
        case Op2Harmonics: parameter.Store(op2Harmonics, value); break;
        case Op2Coarse: parameter.Store(op2Coarse, value); break;
        case Op2Fine: parameter.Store(op2Fine, value); break;
        case Op2Feedback: parameter.Store(op2Feedback, value); break;
        case Op2Attack: parameter.Store(op2Attack, value); break;
        case Op2Decay: parameter.Store(op2Decay, value); break;
        case Op2Sustain: parameter.Store(op2Sustain, value); break;
        case Op2Release: parameter.Store(op2Release, value); break;
        case Volume: parameter.Store(volume, value); break;
        default: break;
    }
}

float FmSynth::GetParameter(int32_t index) {
    if (index < 0 || index >= ParamCount) index = 0;  // any index outside the table reads index 0
    if (index >= VoiceCount && index <= PitchOffset) return GetCommonParameter(CommonParam(index - VoiceCount));
    const ParameterDescription& parameter = kFmSynthParameters[size_t(index)];
    switch (index) {
        case Op1Coarse: return parameter.Read(op1Coarse);
        case Op1Fine: return parameter.Read(op1Fine);
        case Op1Feedback: return parameter.Read(op1Feedback);
        case ModDepth: return parameter.Read(modDepth);
        case Op1Attack: return parameter.Read(op1Attack);
        case Op1Decay: return parameter.Read(op1Decay);
        case Op1Sustain: return parameter.Read(op1Sustain);
        case Op1Release: return parameter.Read(op1Release);
        case Op2Harmonics: return parameter.Read(op2Harmonics);
        case Op2Coarse: return parameter.Read(op2Coarse);
        case Op2Fine: return parameter.Read(op2Fine);
        case Op2Feedback: return parameter.Read(op2Feedback);
        case Op2Attack: return parameter.Read(op2Attack);
        case Op2Decay: return parameter.Read(op2Decay);
        case Op2Sustain: return parameter.Read(op2Sustain);
        case Op2Release: return parameter.Read(op2Release);
        case Volume: return parameter.Read(volume);
        default: return parameter.Read(op1Harmonics);
    }
}
