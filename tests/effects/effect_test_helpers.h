#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/device.h"
#include "dsp/globals.h"
#include "tests/support/globals_guard.h"

// Shared by the effect tests: a track's four channel buffers, processing in
// pieces, and the engine-wide settings restored after each test.

struct Channels {
    explicit Channels(int32_t length, float fill = 0.0f) {
        for (size_t c = 0; c < 4; ++c) data[c].assign(size_t(length), fill);
    }
    // Fresh pointers: a test may have replaced a channel's vector.
    float** Get() {
        for (size_t c = 0; c < 4; ++c) pointers[c] = data[c].data();
        return pointers.data();
    }
    std::vector<float>& operator[](size_t c) { return data[c]; }

    std::array<std::vector<float>, 4> data;
    std::array<float*, 4> pointers{};
};

// Processes the whole of the channels in place, one piece after the other,
// cycling through the piece sizes, as a track does with its blocks.
inline void ProcessInPieces(Device& device, Channels& channels, const std::vector<int32_t>& pieces) {
    const int32_t length = int32_t(channels[0].size());
    size_t next = 0;
    for (int32_t start = 0; start < length;) {
        const int32_t n = std::min(pieces[next % pieces.size()], length - start);
        float* pointers[4];
        for (size_t c = 0; c < 4; ++c) pointers[c] = channels[c].data() + start;
        device.Process(start / globalSampleRate, pointers, pointers, n);
        start += n;
        ++next;
    }
}

inline void ProcessWhole(Device& device, Channels& channels) {
    device.Process(0.0, channels.Get(), channels.Get(), int32_t(channels[0].size()));
}

// Index of the first sample at or after from whose magnitude exceeds level,
// or -1.
inline int32_t FirstAbove(const std::vector<float>& x, double level, int32_t from = 0) {
    for (size_t i = size_t(from); i < x.size(); ++i) {
        if (std::fabs(x[i]) > level) return int32_t(i);
    }
    return -1;
}

inline double PeakIn(const std::vector<float>& x, int32_t begin, int32_t end) {
    double peak = 0.0;
    for (int32_t i = begin; i < end; ++i) peak = std::max(peak, double(std::fabs(x[size_t(i)])));
    return peak;
}
