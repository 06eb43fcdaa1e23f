#include "instruments/subtractive_synth.h"

#include <memory>
#include <utility>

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
