#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Circular buffer of samples. Owners read buffer[position], write it, then
// advance position by one modulo length. SetLength(ms) may be called every
// block: it clears the line only when the length in samples changes, and
// allocates only when the new length is more than the line ever held or
// was reserved for.
class DelayLine {
public:
    // A cap that no musical setting comes near (about six minutes at
    // 192 kHz); it keeps nonsense parameter values from exhausting memory.
    static constexpr int32_t kMaxLength = 1 << 26;

    DelayLine() { SetLength(0.0f); }

    // The length in samples that SetLength(milliseconds) gives at this rate.
    static int32_t LengthFor(float milliseconds, double sampleRate);

    void SetLength(float milliseconds);
    // The line as a block's loop walks it, in locals: read and write
    // Current(), then Advance(). Store() puts the position back.
    struct Cursor {
        float* samples;
        int32_t length;
        int32_t position;

        float& Current() const { return samples[position]; }
        void Advance() {
            if (++position == length) position = 0;
        }
    };
    Cursor Walk() { return {buffer.data(), length, position}; }
    void Store(const Cursor& cursor) { position = cursor.position; }

    // Makes room for samples without changing the line, so that a later
    // SetLength up to that length does not allocate.
    void Reserve(int32_t samples) { buffer.reserve(std::size_t(samples)); }

    int32_t length = 0;
    std::vector<float> buffer;
    int32_t position = 0;  // index of the next write
};
