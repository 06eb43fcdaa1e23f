#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "devices/device.h"
#include "devices/device_type.h"
#include "devices/memory_bound.h"
#include "devices/parameter_description.h"
#include "devices/parameter_values.h"
#include "devices/saved_parameters.h"

// Everything about one type of device that is not the device itself, stated
// beside the device (effects/distortion_type.h, ...) and listed by type code
// in the engine's kDeviceTypes.
struct DeviceTypeInfo {
    DeviceType code;
    std::string_view name;  // as song sources write it
    bool isInstrument;
    // A new device with its default settings.
    std::unique_ptr<Device> (*create)();
    // Its parameters in index order (their count is the device's
    // parameterCount); empty for a device that keeps its own (the sampler).
    std::span<const ParameterDescription> parameters;
    // The most it allocates while parameter p takes values[p] (empty: only
    // its default), at this rate and tempo, from a saved-state block of
    // blockBytes and (a sampler) a recording of decodedSamples once decoded.
    MemoryBound (*memory)(const ParameterValues& values, int32_t sampleRate, int32_t tempo, int32_t blockBytes,
                          int32_t decodedSamples);
    // Nanoseconds a sample, by its saved settings, on one thread of a 2-core
    // x86-64 of 2026 (songtool render --threads 1 of songs that hold one kind
    // each, processor time): one voice's for instruments, the whole device's
    // for effects.
    double (*nanosecondsPerSample)(const SavedParameters& settings);
    // Instruments whose voices end on their release: the parameters of the
    // unison voices per note and of the release time in ms after a note's
    // end; -1 for a voice that plays its recording to the end.
    int32_t voiceCountParameter = -1;
    int32_t releaseParameter = -1;

    // The factory of a type whose device T takes no arguments.
    template <typename T>
    static std::unique_ptr<Device> Create() {
        return std::make_unique<T>();
    }
    // The memory of a type whose device T allocates nothing beyond itself.
    template <typename T>
    static MemoryBound ItselfOnly(const ParameterValues& /*values*/, int32_t /*sampleRate*/, int32_t /*tempo*/,
                                  int32_t /*blockBytes*/, int32_t /*decodedSamples*/) {
        return {MemoryBound::HeapBytes<T>()};
    }
};
