#include "app/looping_buffer.h"

#include <algorithm>
#include <cstring>

// The ring itself, on every platform; the device that plays it is in
// looping_buffer_sdl.cpp or looping_buffer_windows.cpp.

LoopingBuffer::LoopingBuffer(int32_t bytes)
    : size(std::max(bytes / kFrameBytes, 1) * kFrameBytes),
      ring(new int16_t[size_t(size) / sizeof(int16_t)]()),
      validEnd(uint64_t(size)) {}

int32_t LoopingBuffer::RingPosition() const { return int32_t(played.load(std::memory_order_acquire) % uint64_t(size)); }

void LoopingBuffer::RingLock(int32_t offset, int32_t bytes, Region* first, Region* second) {
    // Whatever the callback has copied out of the ring up to now is done
    // with before the caller writes into it.
    (void)played.load(std::memory_order_acquire);
    offset = (offset % size + size) % size;
    bytes = std::clamp(bytes, 0, size);
    auto* base = reinterpret_cast<uint8_t*>(ring.get());
    const int32_t firstBytes = std::min(bytes, size - offset);
    *first = {base + offset, firstBytes};
    *second = {base, bytes - firstBytes};
}

void LoopingBuffer::RingUnlock(const Region& first, const Region& second) {
    const int32_t written = first.bytes + second.bytes;
    if (first.data == nullptr || written <= 0) return;
    const auto* base = reinterpret_cast<const uint8_t*>(ring.get());
    const int64_t offset = static_cast<const uint8_t*>(first.data) - base;
    const uint64_t ringBytes = uint64_t(size);
    const uint64_t end = uint64_t(offset + written) % ringBytes;
    // The new data ends just behind the cursor (or, if the writer was lapped,
    // somewhere ahead of it): it is heard when the cursor next gets there.
    const uint64_t now = played.load(std::memory_order_acquire);
    uint64_t endPosition = now + (end + ringBytes - now % ringBytes) % ringBytes;
    if (endPosition == now) endPosition += ringBytes;
    const uint64_t startPosition = endPosition - uint64_t(written);
    // After a lap lost to a late writer, what lies between the cursor and
    // the new data is a pass old: make it silence rather than replay it.
    const uint64_t oldEnd = validEnd.load(std::memory_order_relaxed);
    Zero(std::max(oldEnd, now), startPosition);
    validEnd.store(std::max(oldEnd, endPosition), std::memory_order_release);
}

void LoopingBuffer::Zero(uint64_t from, uint64_t to) {
    auto* base = reinterpret_cast<uint8_t*>(ring.get());
    while (from < to) {
        const uint64_t at = from % uint64_t(size);
        const uint64_t bytes = std::min(to - from, uint64_t(size) - at);
        std::memset(base + at, 0, size_t(bytes));
        from += bytes;
    }
}

void LoopingBuffer::CopyOut(uint64_t position, uint8_t* out, int32_t bytes) const {
    const auto* base = reinterpret_cast<const uint8_t*>(ring.get());
    while (bytes > 0) {
        const int32_t at = int32_t(position % uint64_t(size));
        const int32_t chunk = std::min(bytes, size - at);
        std::memcpy(out, base + at, size_t(chunk));
        out += chunk;
        position += uint64_t(chunk);
        bytes -= chunk;
    }
}

void LoopingBuffer::Pull(uint8_t* out, int32_t bytes) {
    if (bytes <= 0) return;
    const uint64_t position = played.load(std::memory_order_relaxed);
    const uint64_t valid = validEnd.load(std::memory_order_acquire);
    const int32_t ready = valid > position ? int32_t(std::min(valid - position, uint64_t(bytes))) : 0;
    CopyOut(position, out, ready);
    std::memset(out + ready, 0, size_t(bytes - ready));
    if (ready < bytes) {
        if (!behind) fellBehind.fetch_add(1, std::memory_order_relaxed);
        behind = true;
    } else {
        behind = false;
    }
    played.store(position + uint64_t(bytes), std::memory_order_release);
}
