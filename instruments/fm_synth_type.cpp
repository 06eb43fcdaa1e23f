/*
 * Gives the FM synth a fixed cost of 33 ns per sample and a memory bound from the sizes of FmSynth
 * and FmVoice. Neither depends on the settings, sample rate or tempo.
 */
#include "instruments/fm_synth_type.h"

#include "instruments/fm_voice.h"

double fm_synth_type::NanosecondsPerSample(const SavedParameters& /*settings*/) { return 33.0; }

MemoryBound fm_synth_type::Memory(const ParameterValues& /*values*/, int32_t /*sampleRate*/, int32_t /*tempo*/,
                                  int32_t /*blockBytes*/, int32_t /*decodedSamples*/) {
    return {MemoryBound::InstrumentBytes<FmSynth, FmVoice>()};
}
