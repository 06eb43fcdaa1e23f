/*
 * Gives the cost and memory of the stereo delay; the cost is a fixed 55 ns per sample whatever the
 * settings.
 */
#include "effects/stereo_delay_type.h"

double stereo_delay_type::NanosecondsPerSample(const SavedParameters& /*settings*/) { return 55.0; }

MemoryBound stereo_delay_type::Memory(const ParameterValues& values, int32_t sampleRate, int32_t tempo,
                                      int32_t /*blockBytes*/, int32_t /*decodedSamples*/) {
    MemoryBound memory{MemoryBound::HeapBytes<StereoDelay>()};
    // The temporary StereoDelay supplies the default settings that LongestLines reads alongside
    // values and tempo.
    for (int32_t samples : StereoDelay().LongestLines(values, sampleRate, tempo)) memory.AddLine(samples, sampleRate);
    return memory;
}
