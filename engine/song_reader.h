#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the song data is little-endian");

// Reads one packed little-endian field and advances the cursor. No bounds
// check: only data that passed SongCheck (or the embedded song) is loaded.
template <typename T>
T ReadField(const uint8_t*& cursor) {
    T value;
    std::memcpy(&value, cursor, sizeof value);
    cursor += sizeof value;
    return value;
}
