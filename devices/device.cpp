/*
 * Reads and writes a device's parameters through its table, where each line pairs a member pointer
 * with a description that converts between that field and a float. Defaults, state loading and
 * state saving all go through these same paths. Sample rate and tempo are globals shared by every
 * device.
 */
#include "devices/device.h"

#include <cstring>
#include <type_traits>
#include <variant>

#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "dsp/globals.h"

void Device::SetSampleRate(float rate) { globalSampleRate = rate; }

void Device::SetTempo(int32_t bpm) { globalTempo = bpm; }

void Device::SetParameter(int32_t index, float x) {
    // Out-of-range indices are ignored here, whereas GetParameter falls back to index 0.
    if (index < 0 || size_t(index) >= table.size()) return;
    const Parameter& line = table[size_t(index)];
    // std::visit picks the member pointer's type, so Store converts x into whatever field type
    // this line holds.
    std::visit([&](auto field) { line.description.Store(this->*field, x); }, line.field);
}

float Device::GetParameter(int32_t index) {
    if (table.empty()) return 0.0f;
    if (index < 0 || size_t(index) >= table.size()) index = 0;
    const Parameter& line = table[size_t(index)];
    return std::visit([&](auto field) { return line.description.Read(this->*field); }, line.field);
}

void Device::LoadDefaults(std::span<const Parameter> lines) {
    for (const Parameter& line : lines) {
        std::visit(
            [&](auto field) {
                auto& value = this->*field;
                value = line.description.Initial<std::remove_reference_t<decltype(value)>>();
            },
            line.field);
    }
}

void Device::LoadState(const uint8_t* block, int32_t size) {
    // The count comes from the size alone; the trailing size word is not read.
    const int32_t n = StateBlock::ValueCount(size);
    // Values beyond the table are dropped by SetParameter.
    for (int32_t i = 0; i < n; ++i) SetParameter(i, StateBlock::Value(block, i));
}

int32_t Device::SaveState(const uint8_t** out) {
    const int32_t size = StateBlock::Size(parameterCount);
    // The buffer is allocated on the first call and reused; the returned pointer stays owned by
    // the device and is overwritten by the next SaveState.
    if (!savedState) savedState = std::make_unique<uint8_t[]>(size_t(size));
    for (int32_t i = 0; i < parameterCount; ++i) {
        StoreField(savedState.get() + StateBlock::ValueAt(i), GetParameter(i));
    }
    StoreField(savedState.get() + StateBlock::SizeAt(parameterCount), size);
    *out = savedState.get();
    return size;
}

void Device::ZeroOutputs(float** outputs, int32_t count) {
    if (count <= 0) return;
    std::memset(outputs[0], 0, sizeof(float) * size_t(count));
    std::memset(outputs[1], 0, sizeof(float) * size_t(count));
}
