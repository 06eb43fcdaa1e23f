#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "devices/instrument.h"

// What the heap holds for one device, at most, when it loads and while it
// renders: its blocks with the heap's own rounding and alignment. Each
// device type works out its own (DeviceTypeInfo::memory); the song check
// adds them up to refuse songs that would exhaust memory.
struct MemoryBound {
    int64_t bytes = 0;
    double longestLineSeconds = 0.0;  // of the delay lines it may ask for

    // What the heap holds for one block of size bytes: the block and the
    // heap's 8-byte header, rounded up to its 16-byte granule. A type aligned
    // beyond 16 bytes (a voice on cache lines of its own) is cut from a
    // larger block, with room to find an aligned place; what is left over
    // stays behind as small free pieces.
    static int64_t HeapBytes(size_t size, size_t alignment) {
        constexpr int64_t kGranule = 16;
        constexpr int64_t kHeader = 8;
        constexpr int64_t kSmallest = 32;
        auto block = [&](int64_t bytes) {
            return std::max(kSmallest, (bytes + kHeader + kGranule - 1) / kGranule * kGranule);
        };
        const int64_t bytes = block(int64_t(size));
        return alignment > size_t(kGranule) ? block(bytes + int64_t(alignment) + kSmallest) : bytes;
    }

    template <typename T>
    static int64_t HeapBytes() {
        return HeapBytes(sizeof(T), alignof(T));
    }

    // The instrument and its voices, each allocated on its own.
    template <typename Synth, typename Voice>
    static int64_t InstrumentBytes() {
        return HeapBytes<Synth>() + int64_t(Instrument::VoicePoolSize) * HeapBytes<Voice>();
    }

    // Adds a delay line of samples floats at sampleRate.
    void AddLine(int64_t samples, int32_t sampleRate) {
        bytes += HeapBytes(size_t(samples) * sizeof(float), alignof(float));
        longestLineSeconds = std::max(longestLineSeconds, double(samples) / sampleRate);
    }
};
