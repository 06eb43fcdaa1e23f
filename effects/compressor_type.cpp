/*
 * A fixed 4.5 ns per sample, and memory for the object itself plus both look-ahead lines sized for
 * the given rate.
 */
#include "effects/compressor_type.h"

double compressor_type::NanosecondsPerSample(const SavedParameters& /*settings*/) { return 4.5; }

MemoryBound compressor_type::Memory(const ParameterValues& /*values*/, int32_t sampleRate, int32_t /*tempo*/,
                                    int32_t /*blockBytes*/, int32_t /*decodedSamples*/) {
    MemoryBound memory{MemoryBound::HeapBytes<Compressor>()};
    for (int32_t samples : Compressor::Lines(sampleRate)) memory.AddLine(samples, sampleRate);
    return memory;
}
