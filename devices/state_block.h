#pragma once

#include <cstdint>

#include "devices/packed_field.h"

// The saved-state block every device but the sampler uses: its parameter
// values as float32, in parameter order, then the block's total size as
// int32. A loaded block applies as many values as its size holds, whatever
// the device's own parameter count; the size word is never read back.
struct StateBlock {
    static constexpr int32_t kValueBytes = 4;  // one float32 value
    static constexpr int32_t kSizeBytes = 4;   // the trailing int32 size

    // Values held by a block of size bytes (a size below 8 holds none).
    static constexpr int32_t ValueCount(int32_t size) { return (size - kSizeBytes) / kValueBytes; }
    // Bytes of a block of valueCount values.
    static constexpr int32_t Size(int32_t valueCount) { return kValueBytes * valueCount + kSizeBytes; }
    // Offset of value i in the block.
    static constexpr int32_t ValueAt(int32_t i) { return kValueBytes * i; }
    // Offset of the size word after valueCount values.
    static constexpr int32_t SizeAt(int32_t valueCount) { return kValueBytes * valueCount; }
    // Whether a block of size bytes holds value i.
    static constexpr bool Holds(int32_t size, int32_t i) { return i >= 0 && i < ValueCount(size); }
    // Value i of a block that holds it.
    static float Value(const uint8_t* block, int32_t i) { return LoadField<float>(block + ValueAt(i)); }
};
