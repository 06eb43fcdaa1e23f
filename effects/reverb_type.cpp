/*
 * Gives the cost and memory of the reverb; the cost is a fixed 67 ns per sample whatever the
 * settings.
 */
#include "effects/reverb_type.h"

double reverb_type::NanosecondsPerSample(const SavedParameters& /*settings*/) { return 67.0; }

MemoryBound reverb_type::Memory(const ParameterValues& values, int32_t sampleRate, int32_t /*tempo*/,
                                int32_t /*blockBytes*/, int32_t /*decodedSamples*/) {
    MemoryBound memory{MemoryBound::HeapBytes<Reverb>()};
    // The temporary Reverb supplies the default settings that LongestLines reads alongside values.
    for (int32_t samples : Reverb().LongestLines(values, sampleRate)) memory.AddLine(samples, sampleRate);
    return memory;
}
