/*
 * Creates the FM synth's voices, each pointing back at the synth for its settings. Each block is
 * rendered by gathering the voices still sounding into a stack array and handing them all at once
 * to InstrumentLanes.
 */
#include "instruments/fm_synth.h"

#include <array>
#include <memory>

#include "dsp/curves.h"
#include "instruments/fm_voice.h"
#include "instruments/instrument_lanes.h"

FmSynth::FmSynth() : Instrument(kFmSynthParameters) {
    LoadDefaults(kFmSynthParameters);
    for (auto& voice : voices) voice = std::make_unique<FmVoice>(this);
}

void FmSynth::ProcessVoices(double /*position*/, float* c0, float* c1, int32_t n) {
    std::array<FmVoice*, VoicePoolSize> sounding;
    int32_t count = 0;
    for (auto& voice : voices) {
        if (voice->sounding) sounding[size_t(count++)] = static_cast<FmVoice*>(voice.get());
    }
    InstrumentLanes::Process(sounding.data(), count, c0, c1, n);
}
