/*
 * Looks up the type's row in kDeviceTypes and keeps, from what its memory function returns, only
 * the byte count and the longest delay line.
 */
#include "song_file/device_memory.h"

#include "engine/device_types.h"

DeviceMemory DeviceMemory::Of(DeviceType type, const ParameterValues& values, int32_t sampleRate, int32_t tempo,
                              int32_t blockBytes, int32_t decodedSamples) {
    const MemoryBound bound = kDeviceTypes[size_t(type)].memory(values, sampleRate, tempo, blockBytes, decodedSamples);
    return {bound.bytes, bound.longestLineSeconds};
}
