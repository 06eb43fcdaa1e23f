/*
 * Answers the song language's questions about each device type's parameters, by the index the
 * device stores them at. Name lookups scan the type's description table in order. Defaults builds
 * each type's default values once, by creating a device and reading back its saved state, and
 * keeps them for the rest of the run.
 */
#include "tools/song_source/parameter_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "devices/device_type.h"
#include "dsp/globals.h"
#include "engine/create_device.h"
#include "tools/song_source/closest_name.h"

std::span<const ParameterDescription> ParameterTable::For(int32_t typeCode) { return DeviceParameters(typeCode); }

int32_t ParameterTable::Find(int32_t typeCode, std::string_view name) {
    const std::span<const ParameterDescription> table = For(typeCode);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) return int32_t(i);
    }
    return -1;
}

int32_t ParameterTable::FindAlias(int32_t typeCode, std::string_view name, std::string_view* unit) {
    const std::span<const ParameterDescription> table = For(typeCode);
    for (size_t i = 0; i < table.size(); ++i) {
        // Entries without a second name are skipped, so an empty name never matches; the implied
        // unit is that of the entry's second description.
        if (table[i].alsoName.empty() || table[i].alsoName != name) continue;
        *unit = table[i].also->unit;
        return int32_t(i);
    }
    return -1;
}

std::string ParameterTable::Suggest(int32_t typeCode, std::string_view name) {
    std::vector<std::string_view> names;
    for (const ParameterDescription& entry : For(typeCode)) names.push_back(entry.name);
    return ClosestName::Find(name, names);
}

const std::vector<float>& ParameterTable::Defaults(int32_t typeCode) {
    // One cached vector per type, made on first use; it stays on the heap, so references already
    // handed out stay valid.
    static std::array<std::unique_ptr<std::vector<float>>, kDeviceTypeCount> cache;
    static const std::vector<float> none;
    // Codes outside the type range get an empty list rather than a device.
    if (typeCode < 0 || typeCode >= kDeviceTypeCount) return none;
    std::unique_ptr<std::vector<float>>& entry = cache[size_t(typeCode)];
    if (!entry) {
        // Device constructors may touch the engine-wide settings (voices draw
        // their start phases from the noise sequence): put them back.
        const double sampleRate = globalSampleRate;
        const int32_t tempo = globalTempo;
        const int32_t seed = randomSeed;
        entry = std::make_unique<std::vector<float>>();
        // A type CreateDevice cannot make keeps its empty list, cached like any other.
        if (const std::unique_ptr<Device> device = CreateDevice(typeCode)) {
            const uint8_t* block = nullptr;
            device->SaveState(&block);
            for (int32_t i = 0; i < device->parameterCount; ++i) {
                float value = 0.0f;
                // The block starts with one 32-bit float per parameter; memcpy reads each one
                // without alignment demands.
                std::memcpy(&value, block + 4 * i, sizeof value);
                entry->push_back(value);
            }
        }
        globalSampleRate = sampleRate;
        globalTempo = tempo;
        randomSeed = seed;
    }
    return *entry;
}
