#include "devices/device.h"

#include <cstring>
#include <variant>

#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "dsp/globals.h"

void Device::SetSampleRate(float rate) { globalSampleRate = rate; }

void Device::SetTempo(int32_t bpm) { globalTempo = bpm; }

void Device::SetParameter(int32_t index, float x) {
    if (index < 0 || size_t(index) >= fields.size()) return;
    const ParameterDescription& description = descriptions[size_t(index)];
    std::visit([&](auto field) { description.Store(this->*field, x); }, fields[size_t(index)]);
}

float Device::GetParameter(int32_t index) {
    if (fields.empty()) return 0.0f;
    if (index < 0 || size_t(index) >= fields.size()) index = 0;
    const ParameterDescription& description = descriptions[size_t(index)];
    return std::visit([&](auto field) { return description.Read(this->*field); }, fields[size_t(index)]);
}

void Device::LoadState(const uint8_t* block, int32_t size) {
    // The count comes from the size alone; the trailing size word is not read.
    const int32_t n = StateBlock::ValueCount(size);
    for (int32_t i = 0; i < n; ++i) {
        SetParameter(i, LoadField<float>(block + StateBlock::ValueAt(i)));
    }
}

int32_t Device::SaveState(const uint8_t** out) {
    const int32_t size = StateBlock::Size(parameterCount);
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
