#include "instruments/fm_synth.h"

#include <memory>

#include "dsp/curves.h"
#include "instruments/fm_voice.h"

FmSynth::FmSynth() : Instrument(kFmSynthParameters) {
    LoadDefaults(kFmSynthParameters);
    for (auto& voice : voices) voice = std::make_unique<FmVoice>(this);
}
