#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "song data and saved states are little-endian");

// One field of packed little-endian data (song data, saved-state blocks,
// wave format records), read or written at any alignment.
template <typename T>
T LoadField(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void StoreField(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
void AppendField(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (const uint8_t byte : bytes) out.push_back(byte);  // insert() draws false bounds warnings from GCC 12
}
