#include "instruments/subtractive_synth.h"

#include <memory>

#include "instruments/subtractive_voice.h"

// The voices draw their start phases from the shared noise sequence here,
// three per voice, in voice order.
SubtractiveSynth::SubtractiveSynth() : Instrument(int32_t(kSubtractiveSynthParameters.size())) {
    for (auto& voice : voices) voice = std::make_unique<SubtractiveVoice>(this);
}

void SubtractiveSynth::SetParameter(int32_t index, float value) {
    if (index < 0 || index >= ParamCount) return;
    if (index >= VoiceCount && index <= PitchOffset) return SetCommonParameter(CommonParam(index - VoiceCount), value);
    const ParameterDescription& parameter = kSubtractiveSynthParameters[size_t(index)];
    switch (index) {
        case Osc1Shape: parameter.Store(osc1Shape, value); break;
        case Osc1Width: parameter.Store(osc1Width, value); break;
        case Osc1Level: parameter.Store(osc1Level, value); break;
        case Osc1Coarse: parameter.Store(osc1Coarse, value); break;
        case Osc1Fine: parameter.Store(osc1Fine, value); break;
        case Osc2Shape: parameter.Store(osc2Shape, value); break;
        case Osc2Width: parameter.Store(osc2Width, value); break;
        case Osc2Level: parameter.Store(osc2Level, value); break;
        case Osc2Coarse: parameter.Store(osc2Coarse, value); break;
        case Osc2Fine: parameter.Store(osc2Fine, value); break;
        case Osc3Shape: parameter.Store(osc3Shape, value); break;
        case Osc3Width: parameter.Store(osc3Width, value); break;
        case Osc3Level: parameter.Store(osc3Level, value); break;
        case Osc3Coarse: parameter.Store(osc3Coarse, value); break;
        case Osc3Fine: parameter.Store(osc3Fine, value); break;
        case NoiseLevel: parameter.Store(noiseLevel, value); break;
        case FilterType: parameter.Store(filterType, value); break;
        case Cutoff: parameter.Store(cutoff, value); break;
        case FilterDamping: parameter.Store(filterDamping, value); break;
        case FilterEnvAmount: parameter.Store(filterEnvAmount, value); break;
        case AmpAttack: parameter.Store(ampAttack, value); break;
        case AmpDecay: parameter.Store(ampDecay, value); break;
        case AmpSustain: parameter.Store(ampSustain, value); break;
        case AmpRelease: parameter.Store(ampRelease, value); break;
        case FilterAttack: parameter.Store(filterAttack, value); break;
        case FilterDecay: parameter.Store(filterDecay, value); break;
        case FilterSustain: parameter.Store(filterSustain, value); break;
        case FilterRelease: parameter.Store(filterRelease, value); break;
        case Volume: parameter.Store(volume, value); break;
        case PitchAttack: parameter.Store(pitchAttack, value); break;
        case PitchDecay: parameter.Store(pitchDecay, value); break;
        case PitchSustain: parameter.Store(pitchSustain, value); break;
        case PitchRelease: parameter.Store(pitchRelease, value); break;
        case PitchEnvAmount: parameter.Store(pitchEnvAmount, value); break;
        default: break;
    }
}

float SubtractiveSynth::GetParameter(int32_t index) {
    if (index < 0 || index >= ParamCount) index = 0;  // any index outside the table reads index 0
    if (index >= VoiceCount && index <= PitchOffset) return GetCommonParameter(CommonParam(index - VoiceCount));
    const ParameterDescription& parameter = kSubtractiveSynthParameters[size_t(index)];
    switch (index) {
        case Osc1Width: return parameter.Read(osc1Width);
        case Osc1Level: return parameter.Read(osc1Level);
        case Osc1Coarse: return parameter.Read(osc1Coarse);
        case Osc1Fine: return parameter.Read(osc1Fine);
        case Osc2Shape: return parameter.Read(osc2Shape);
        case Osc2Width: return parameter.Read(osc2Width);
        case Osc2Level: return parameter.Read(osc2Level);
        case Osc2Coarse: return parameter.Read(osc2Coarse);
        case Osc2Fine: return parameter.Read(osc2Fine);
        case Osc3Shape: return parameter.Read(osc3Shape);
        case Osc3Width: return parameter.Read(osc3Width);
        case Osc3Level: return parameter.Read(osc3Level);
        case Osc3Coarse: return parameter.Read(osc3Coarse);
        case Osc3Fine: return parameter.Read(osc3Fine);
        case NoiseLevel: return parameter.Read(noiseLevel);
        case FilterType: return parameter.Read(filterType);
        case Cutoff: return parameter.Read(cutoff);
        case FilterDamping: return parameter.Read(filterDamping);
        case FilterEnvAmount: return parameter.Read(filterEnvAmount);
        case AmpAttack: return parameter.Read(ampAttack);
        case AmpDecay: return parameter.Read(ampDecay);
        case AmpSustain: return parameter.Read(ampSustain);
        case AmpRelease: return parameter.Read(ampRelease);
        case FilterAttack: return parameter.Read(filterAttack);
        case FilterDecay: return parameter.Read(filterDecay);
        case FilterSustain: return parameter.Read(filterSustain);
        case FilterRelease: return parameter.Read(filterRelease);
        case Volume: return parameter.Read(volume);
        case PitchAttack: return parameter.Read(pitchAttack);
        case PitchDecay: return parameter.Read(pitchDecay);
        case PitchSustain: return parameter.Read(pitchSustain);
        case PitchRelease: return parameter.Read(pitchRelease);
        case PitchEnvAmount: return parameter.Read(pitchEnvAmount);
        default: return parameter.Read(osc1Shape);
    }
}
