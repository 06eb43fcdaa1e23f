#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// A ring of 16-bit stereo audio that the default output device plays in an
// endless loop, starting at offset 0; it is silent until written. One thread
// refills what the play cursor has just left (GetCurrentPosition, Lock,
// Unlock). Through SDL, the device's callback (Pull) copies from the cursor
// and moves it on, and never waits for the writer; on Windows the ring is a
// looping DirectSound buffer, which the sound card plays itself.
//
// The ring remembers how far ahead of the cursor it holds audio written for
// the coming pass (initially one whole ring of silence). If the cursor gets
// there before the writer has refilled, the device plays silence instead of
// audio that was not rendered in time, and the episode is counted.
class LoopingBuffer {
public:
    // One writable stretch of the ring.
    struct Region {
        void* data = nullptr;
        int32_t bytes = 0;
    };

    static constexpr int32_t kFrameBytes = 4;  // left and right, 16 bits each
    // Device buffer in sample frames; shorter ones ran dry on busy machines.
    static constexpr int32_t kDeviceFrames = 1024;

    // bytes: the ring's length, a positive multiple of kFrameBytes.
    explicit LoopingBuffer(int32_t bytes);
    // Silences the device before the ring goes; the device itself is left
    // to the end of the process.
    ~LoopingBuffer();
    LoopingBuffer(const LoopingBuffer&) = delete;
    LoopingBuffer& operator=(const LoopingBuffer&) = delete;

    // Opens the default output device for 16-bit stereo at sampleRate,
    // paused. On failure returns false with the reason in *error.
    bool Open(int32_t sampleRate, std::string* error);
    // Starts playback at the cursor (offset 0 at first). Without Open, only
    // Pull moves the cursor.
    void Play();

    int32_t Size() const { return size; }
    // The byte offset being played now: a multiple of kFrameBytes.
    int32_t GetCurrentPosition() const;
    // Hands out `bytes` bytes from `offset` as one region, or two when the
    // range runs past the ring's end (the second then starts at offset 0).
    // Offsets wrap around the ring; counts are cut to one ring.
    void Lock(int32_t offset, int32_t bytes, Region* first, Region* second);
    // Makes what was written into both regions playable on the cursor's
    // next pass over them.
    void Unlock(const Region& first, const Region& second);

    // The device callback's work: copies `bytes` bytes from the cursor into
    // out (silence where nothing was rendered in time) and advances it.
    void Pull(uint8_t* out, int32_t bytes);
    // How many times the cursor ran into audio that was not rendered in time.
    int32_t FellBehindCount() const { return fellBehind.load(std::memory_order_relaxed); }

    // Calls from the device that came late: after more than twice the time
    // the sound handed out by the previous call lasts (and 5 ms more), the
    // device has most likely run dry in between, whatever the ring held.
    struct Lateness {
        int32_t count = 0;
        double longestGap = 0.0;  // seconds between two calls
    };
    Lateness LateCallbacks() const {
        return {lateCount.load(std::memory_order_relaxed), longestGap.load(std::memory_order_relaxed)};
    }

private:
    struct Device;  // the platform's audio output, while open

    static void Callback(void* self, uint8_t* stream, int length);
    // The ring in memory, which Pull plays: GetCurrentPosition, Lock and
    // Unlock where the device pulls from it.
    int32_t RingPosition() const;
    void RingLock(int32_t offset, int32_t bytes, Region* first, Region* second);
    void RingUnlock(const Region& first, const Region& second);
    void CopyOut(uint64_t position, uint8_t* out, int32_t bytes) const;
    void Zero(uint64_t from, uint64_t to);

    const int32_t size;               // bytes in the ring
    std::unique_ptr<int16_t[]> ring;  // interleaved left, right
    Device* device = nullptr;         // owned; null until Open
    // Byte counts since playback started, never wrapping: the cursor is
    // played % size. Written by the callback alone.
    std::atomic<uint64_t> played{0};
    // Audio for the cursor's coming pass reaches up to here (same count).
    // Written by the refilling thread alone.
    std::atomic<uint64_t> validEnd;
    std::atomic<int32_t> fellBehind{0};
    bool behind = false;                // the callback's last copy ran out of audio
    int32_t sampleRate = 0;             // set by Open
    double lastCall = -1.0;             // callback only: steady-clock seconds of the previous call, -1 before the first
    double lastDuration = 0.0;          // callback only: seconds of sound the previous call handed out
    std::atomic<int32_t> lateCount{0};  // written by the callback, read any time
    std::atomic<double> longestGap{0.0};  // seconds; written by the callback, read any time
};
