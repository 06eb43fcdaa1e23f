#include "instruments/fm_synth.h"

#include <memory>

#include "dsp/curves.h"
#include "instruments/fm_voice.h"

FmSynth::FmSynth() : Instrument(ParamCount) {
    for (auto& voice : voices) voice = std::make_unique<FmVoice>(this);
}

void FmSynth::SetParameter(int32_t index, float value) {
    switch (index) {
        case Op1Harmonics: op1Harmonics = value; break;
        case Op1Coarse: op1Coarse = value; break;
        case Op1Fine: op1Fine = value; break;
        case Op1Feedback: op1Feedback = value; break;
        case ModDepth: modDepth = value; break;
        case Op1Attack: op1Attack = ParamToEnvTime(value); break;
        case Op1Decay: op1Decay = ParamToEnvTime(value); break;
        case Op1Sustain: op1Sustain = value; break;
        case Op1Release: op1Release = ParamToEnvTime(value); break;
        case Op2Harmonics: op2Harmonics = value; break;
        case Op2Coarse: op2Coarse = value; break;
        case Op2Fine: op2Fine = value; break;
        case Op2Feedback: op2Feedback = value; break;
        case Op2Attack: op2Attack = ParamToEnvTime(value); break;
        case Op2Decay: op2Decay = ParamToEnvTime(value); break;
        case Op2Sustain: op2Sustain = value; break;
        case Op2Release: op2Release = ParamToEnvTime(value); break;
        case Volume: volume = value; break;
        case VoiceCount:
        case VoiceDetune:
        case VoiceSpread:
        case VibratoFreq:
        case VibratoAmount:
        case PitchOffset: SetCommonParameter(CommonParam(index - VoiceCount), value); break;
        default: break;
    }
}

float FmSynth::GetParameter(int32_t index) {
    switch (index) {
        case Op1Coarse: return op1Coarse;
        case Op1Fine: return op1Fine;
        case Op1Feedback: return op1Feedback;
        case ModDepth: return modDepth;
        case Op1Attack: return EnvTimeToParam(op1Attack);
        case Op1Decay: return EnvTimeToParam(op1Decay);
        case Op1Sustain: return op1Sustain;
        case Op1Release: return EnvTimeToParam(op1Release);
        case Op2Harmonics: return op2Harmonics;
        case Op2Coarse: return op2Coarse;
        case Op2Fine: return op2Fine;
        case Op2Feedback: return op2Feedback;
        case Op2Attack: return EnvTimeToParam(op2Attack);
        case Op2Decay: return EnvTimeToParam(op2Decay);
        case Op2Sustain: return op2Sustain;
        case Op2Release: return EnvTimeToParam(op2Release);
        case Volume: return volume;
        case VoiceCount:
        case VoiceDetune:
        case VoiceSpread:
        case VibratoFreq:
        case VibratoAmount:
        case PitchOffset: return GetCommonParameter(CommonParam(index - VoiceCount));
        default: return op1Harmonics;  // index 0, and any index outside the table
    }
}
