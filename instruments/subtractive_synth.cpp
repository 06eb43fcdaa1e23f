#include "instruments/subtractive_synth.h"

#include <memory>

#include "dsp/curves.h"
#include "instruments/subtractive_voice.h"

namespace {

constexpr int32_t kFilterTypeSteps = 3;             // low, high, band, notch
constexpr float kFilterTypeStepSize = 0.33333334f;  // 1 / 3 as stored
constexpr float kPitchEnvRange = 36.0f;             // semitones
constexpr float kPitchEnvInverseRange = 0.027777778f;

}  // namespace

// The voices draw their start phases from the shared noise sequence here,
// three per voice, in voice order.
SubtractiveSynth::SubtractiveSynth() : Instrument(ParamCount) {
    for (auto& voice : voices) voice = std::make_unique<SubtractiveVoice>(this);
}

void SubtractiveSynth::SetParameter(int32_t index, float value) {
    switch (index) {
        case Osc1Shape: osc1Shape = value; break;
        case Osc1Width: osc1Width = float(1.0 - value); break;
        case Osc1Level: osc1Level = value; break;
        case Osc1Coarse: osc1Coarse = value; break;
        case Osc1Fine: osc1Fine = value; break;
        case Osc2Shape: osc2Shape = value; break;
        case Osc2Width: osc2Width = float(1.0 - value); break;
        case Osc2Level: osc2Level = value; break;
        case Osc2Coarse: osc2Coarse = value; break;
        case Osc2Fine: osc2Fine = value; break;
        case Osc3Shape: osc3Shape = value; break;
        case Osc3Width: osc3Width = float(1.0 - value); break;
        case Osc3Level: osc3Level = value; break;
        case Osc3Coarse: osc3Coarse = value; break;
        case Osc3Fine: osc3Fine = value; break;
        case NoiseLevel: noiseLevel = value; break;
        case FilterType: filterType = ParamToStep(value, kFilterTypeSteps); break;
        case Cutoff: cutoff = ParamToFrequency(value); break;
        case FilterDamping: filterDamping = float(1.0 - value); break;
        case FilterEnvAmount: filterEnvAmount = value; break;
        case AmpAttack: ampAttack = ParamToEnvTime(value); break;
        case AmpDecay: ampDecay = ParamToEnvTime(value); break;
        case AmpSustain: ampSustain = value; break;
        case AmpRelease: ampRelease = ParamToEnvTime(value); break;
        case FilterAttack: filterAttack = ParamToEnvTime(value); break;
        case FilterDecay: filterDecay = ParamToEnvTime(value); break;
        case FilterSustain: filterSustain = value; break;
        case FilterRelease: filterRelease = ParamToEnvTime(value); break;
        case Volume: volume = value; break;
        case VoiceCount:
        case VoiceDetune:
        case VoiceSpread:
        case VibratoFreq:
        case VibratoAmount:
        case PitchOffset: SetCommonParameter(CommonParam(index - VoiceCount), value); break;
        case PitchAttack: pitchAttack = ParamToEnvTime(value); break;
        case PitchDecay: pitchDecay = ParamToEnvTime(value); break;
        case PitchSustain: pitchSustain = value; break;
        case PitchRelease: pitchRelease = ParamToEnvTime(value); break;
        case PitchEnvAmount: pitchEnvAmount = ParamToBipolar(value, kPitchEnvRange); break;
        default: break;
    }
}

float SubtractiveSynth::GetParameter(int32_t index) {
    switch (index) {
        case Osc1Width: return float(1.0 - osc1Width);
        case Osc1Level: return osc1Level;
        case Osc1Coarse: return osc1Coarse;
        case Osc1Fine: return osc1Fine;
        case Osc2Shape: return osc2Shape;
        case Osc2Width: return float(1.0 - osc2Width);
        case Osc2Level: return osc2Level;
        case Osc2Coarse: return osc2Coarse;
        case Osc2Fine: return osc2Fine;
        case Osc3Shape: return osc3Shape;
        case Osc3Width: return float(1.0 - osc3Width);
        case Osc3Level: return osc3Level;
        case Osc3Coarse: return osc3Coarse;
        case Osc3Fine: return osc3Fine;
        case NoiseLevel: return noiseLevel;
        case FilterType: return StepToParam(filterType, kFilterTypeStepSize);
        case Cutoff: return FrequencyToParam(cutoff);
        case FilterDamping: return float(1.0 - filterDamping);
        case FilterEnvAmount: return filterEnvAmount;
        case AmpAttack: return EnvTimeToParam(ampAttack);
        case AmpDecay: return EnvTimeToParam(ampDecay);
        case AmpSustain: return ampSustain;
        case AmpRelease: return EnvTimeToParam(ampRelease);
        case FilterAttack: return EnvTimeToParam(filterAttack);
        case FilterDecay: return EnvTimeToParam(filterDecay);
        case FilterSustain: return filterSustain;
        case FilterRelease: return EnvTimeToParam(filterRelease);
        case Volume: return volume;
        case VoiceCount:
        case VoiceDetune:
        case VoiceSpread:
        case VibratoFreq:
        case VibratoAmount:
        case PitchOffset: return GetCommonParameter(CommonParam(index - VoiceCount));
        case PitchAttack: return EnvTimeToParam(pitchAttack);
        case PitchDecay: return EnvTimeToParam(pitchDecay);
        case PitchSustain: return pitchSustain;
        case PitchRelease: return EnvTimeToParam(pitchRelease);
        case PitchEnvAmount: return BipolarToParam(pitchEnvAmount, kPitchEnvInverseRange);
        default: return osc1Shape;  // index 0, and any index outside the table
    }
}
