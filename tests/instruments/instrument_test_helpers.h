#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "devices/device.h"
#include "dsp/globals.h"

// Shared by the instrument tests: note playback in blocks, and measurements
// that do not depend on the code under test.

struct TestNote {
    int32_t time = 0;  // samples from the start
    bool start = true;
    int32_t note = 69;
    int32_t velocity = 100;
};

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Plays the events through the device for length samples, block by block,
// handing each event over with its offset into the block that contains it
// (events must be sorted by time).
inline Stereo Play(Device& device, const std::vector<TestNote>& events, int32_t length, int32_t blockSize = 256) {
    Stereo out{std::vector<float>(size_t(length)), std::vector<float>(size_t(length))};
    std::array<std::vector<float>, 4> channels;
    for (auto& channel : channels) channel.assign(size_t(blockSize), 0.0f);
    size_t next = 0;
    for (int32_t position = 0; position < length; position += blockSize) {
        const int32_t n = std::min(blockSize, length - position);
        for (; next < events.size() && events[next].time < position + n; ++next) {
            const TestNote& e = events[next];
            if (e.start) {
                device.NoteOn(e.note, e.velocity, e.time - position);
            } else {
                device.NoteOff(e.note, e.time - position);
            }
        }
        // Garbage in the channels must not leak into an instrument's output.
        for (auto& channel : channels) std::fill(channel.begin(), channel.end(), 0.25f);
        float* pointers[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data()};
        device.Process(position / globalSampleRate, pointers, pointers, n);
        std::copy_n(channels[0].begin(), n, out.left.begin() + position);
        std::copy_n(channels[1].begin(), n, out.right.begin() + position);
    }
    return out;
}

// Amplitude of the component at frequency hz in x[begin, end), by a direct
// DFT; exact for a whole number of periods.
inline double Amplitude(const std::vector<float>& x, int32_t begin, int32_t end, double hz) {
    std::complex<double> sum = 0.0;
    const double w = 2.0 * 3.14159265358979323846 * hz / globalSampleRate;
    for (int32_t i = begin; i < end; ++i) sum += double(x[size_t(i)]) * std::polar(1.0, -w * (i - begin));
    return 2.0 * std::abs(sum) / (end - begin);
}

// Frequency from the upward zero crossings in x[begin, end), interpolated.
inline double ZeroCrossingFrequency(const std::vector<float>& x, int32_t begin, int32_t end) {
    double first = -1.0, last = -1.0;
    int32_t crossings = 0;
    for (int32_t i = begin + 1; i < end; ++i) {
        const double a = x[size_t(i - 1)], b = x[size_t(i)];
        if (a < 0.0 && b >= 0.0) {
            const double t = (i - 1) + a / (a - b);
            if (crossings == 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) / (last - first) * globalSampleRate;
}

inline double Peak(const std::vector<float>& x, int32_t begin, int32_t end) {
    double peak = 0.0;
    for (int32_t i = begin; i < end; ++i) peak = std::max(peak, std::fabs(double(x[size_t(i)])));
    return peak;
}

inline double Mean(const std::vector<float>& x, int32_t begin, int32_t end) {
    double sum = 0.0;
    for (int32_t i = begin; i < end; ++i) sum += x[size_t(i)];
    return sum / (end - begin);
}

// Index of the first sample where a and b differ bit for bit, or -1.
inline int32_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return int32_t(i);
    }
    return -1;
}

// Restores the engine-wide settings that the tests change.
struct GlobalsGuard {
    GlobalsGuard() { Reset(); }
    ~GlobalsGuard() { Reset(); }
    static void Reset() {
        globalSampleRate = 44100.0;
        randomSeed = 1;
    }
};
