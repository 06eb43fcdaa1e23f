#pragma once

#include <cstdint>

#include "devices/packed_field.h"

// Reads one packed little-endian field and advances the cursor. No bounds
// check: only data that passed SongCheck (or the embedded song) is loaded.
template <typename T>
T ReadField(const uint8_t*& cursor) {
    const T value = LoadField<T>(cursor);
    cursor += sizeof value;
    return value;
}
