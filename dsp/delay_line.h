#pragma once

#include <cstdint>
#include <vector>

// Circular buffer of samples. Owners read buffer[position], write it, then
// advance position by one modulo length. SetLength(ms) may be called every
// block: it reallocates and clears only when the length in samples changes.
class DelayLine {
public:
    // A cap that no musical setting comes near (about six minutes at
    // 192 kHz); it keeps nonsense parameter values from exhausting memory.
    static constexpr int32_t kMaxLength = 1 << 26;

    DelayLine() { SetLength(0.0f); }

    void SetLength(float milliseconds);

    int32_t length = 0;
    std::vector<float> buffer;
    int32_t position = 0;  // index of the next write
};
