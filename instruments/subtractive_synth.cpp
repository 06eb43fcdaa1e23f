#include "instruments/subtractive_synth.h"

#include <memory>
#include <utility>

#include "instruments/instrument_lanes.h"
#include "instruments/subtractive_voice.h"

// The voices draw their start phases from the shared noise sequence here,
// three per voice, in voice order.
SubtractiveSynth::SubtractiveSynth() : Instrument(kSubtractiveSynthParameters) {
    LoadDefaults(kSubtractiveSynthParameters);
    for (size_t k = 0; k < voices.size(); ++k) {
        auto voice = std::make_unique<SubtractiveVoice>(this);
        storingVoices[k] = voice.get();
        voices[k] = std::move(voice);
    }
}

void SubtractiveSynth::ProcessVoices(double /*position*/, float* c0, float* c1, int32_t n) {
    std::array<SubtractiveVoice*, VoicePoolSize> sounding;
    int32_t count = 0;
    for (StoringVoice* voice : storingVoices) {
        if (voice->sounding) sounding[size_t(count++)] = static_cast<SubtractiveVoice*>(voice);
    }
    InstrumentLanes::Process(sounding.data(), count, c0, c1, n, randomSeed);
}
