#include "instruments/subtractive_synth_type.h"

#include <array>

#include "instruments/subtractive_voice.h"

MemoryBound subtractive_synth_type::Memory(const ParameterValues& /*values*/, int32_t /*sampleRate*/, int32_t /*tempo*/,
                                           int32_t /*blockBytes*/, int32_t /*decodedSamples*/) {
    return {MemoryBound::InstrumentBytes<SubtractiveSynth, SubtractiveVoice>()};
}

// A base, and each oscillator that sounds, more when its shape calls for
// the second pulse and when the pitch moves (vibrato, pitch envelope), which
// retunes it on every sample.
double subtractive_synth_type::NanosecondsPerSample(const SavedParameters& settings) {
    using S = SubtractiveSynth;
    const bool vibrato = settings[S::Common + int32_t(Instrument::VibratoAmount)] != 0.0;
    const bool pitchMoves = vibrato || settings[S::PitchEnvAmount] != 0.0;
    double nanoseconds = 20.0 + (vibrato ? 8.0 : 0.0) + (settings[S::NoiseLevel] > 0.0 ? 2.0 : 0.0);
    for (const int32_t oscillator : std::array{S::Osc1Shape, S::Osc2Shape, S::Osc3Shape}) {
        if (!(settings[oscillator + (S::Osc1Level - S::Osc1Shape)] > 0.0)) continue;
        nanoseconds += 14.0 + (settings[oscillator] != 0.0 ? 9.0 : 0.0) + (pitchMoves ? 15.0 : 0.0);
    }
    return nanoseconds;
}
