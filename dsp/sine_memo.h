#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "dsp/sine.h"

// Sin with a memory of recent arguments: voices started together (a chord,
// its unison copies) often ask for the sine of the very same double, sample
// after sample. A hit returns the value Sin gave for exactly those argument
// bits, so the result never differs from a call.
// Not for sharing between threads.
class SineMemo {
public:
    SineMemo() { entries.fill({kEmpty, ::Sin(std::bit_cast<double>(kEmpty))}); }

    double Sin(double x) {
        const uint64_t bits = std::bit_cast<uint64_t>(x);
        Entry& entry = entries[size_t((bits * 0x9E3779B97F4A7C15ull) >> (64 - kIndexBits))];
        if (entry.bits != bits) entry = {bits, ::Sin(x)};
        return entry.value;
    }

private:
    static constexpr int kIndexBits = 12;
    // A NaN that arithmetic does not produce; even so, every slot starts out
    // holding its true sine, so a hit on it is right too.
    static constexpr uint64_t kEmpty = ~uint64_t(0);

    struct Entry {
        uint64_t bits;  // the argument
        double value;   // its sine
    };
    std::array<Entry, size_t(1) << kIndexBits> entries;
};
