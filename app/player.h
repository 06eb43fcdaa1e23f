#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/looping_buffer.h"

class Song;

// Real-time playback of one song: a render thread keeps a looping output
// ring (one second, unless asked otherwise) filled with freshly rendered
// audio, refilling whatever the play cursor has just left. Until SwitchOn,
// refills write silence and the song does not advance.
class Player {
public:
    static constexpr int32_t kRingMilliseconds = 1000;
    static constexpr int32_t kMinRefillBytes = 1000;  // 250 frames
    static constexpr int32_t kPollMilliseconds = 3;
    // A refill renders this much at a time between looks at the stop flag.
    static constexpr int32_t kStopSliceMilliseconds = 10;

    enum class Output { Device, None };

    // Builds the song from trusted data (everything it decodes included),
    // opens the default audio output and starts the render thread. With
    // Output::None, or if the output cannot be opened or the thread not
    // started (outputError then says why), no thread runs and RefillPass is
    // left to the caller.
    // A shorter ring (ringMilliseconds) is heard sooner after it is written,
    // at the price of less time to catch up when rendering falls behind.
    explicit Player(const uint8_t* songData, Output output = Output::Device,
                    int32_t ringMilliseconds = kRingMilliseconds);
    // Plays a feed (see `feed` below) at sampleRate instead of a song, which
    // is then not built: playback is on from the start, and the render
    // thread fills the whole ring from the feed before the output starts,
    // so the feed's first sample is heard at once, not after a ring of
    // silence. The feed renders on its own threads.
    using Feed = std::function<void(int16_t* values, int32_t count)>;
    Player(int32_t sampleRate, Feed startFeed, int32_t ringMilliseconds);
    // Stops the render thread and waits for it; then the output closes and
    // the song goes.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Lets the next refill start the song.
    void SwitchOn();
    // Stops the render thread and waits for it to end; idempotent.
    void Stop();
    // count 16-bit values of the song (silence past its length), or of
    // silence before SwitchOn. Only
    // with lock held.
    void Fill(int16_t* values, int32_t count);
    // One pass of the render thread, without its sleep: refills what the
    // play cursor has left, if that is at least kMinRefillBytes.
    void RefillPass();
    // How many times the output ran into audio that was not rendered in time.
    int32_t FellBehindCount() const { return buffer.FellBehindCount(); }
    // Whether the output has taken the first `frames` frames of the song (or
    // feed) and one device buffer after them, so that the last of them has
    // been handed on to the sound card: playback may stop without cutting
    // them off. False before playback is switched on.
    bool Delivered(int64_t frames) const;
    // Seconds of the song (or feed) the output has taken so far; 0 before
    // playback is switched on.
    double SecondsTaken() const;

    // How busy the render thread kept its core: processor time over wall
    // time for its whole run, and the busiest whole second; and the same
    // average for the whole program (the audio output's own work
    // included). Valid after Stop; all 0 if no render thread ran.
    struct Load {
        double average = 0.0;     // 0..1 of one core
        double peak = 0.0;        // 0..1 of one core, over one second
        double allThreads = 0.0;  // cores' worth: 0..the number of cores
    };
    Load RenderLoad() const { return load; }
    // How the render thread was scheduled ("real-time priority 99
    // (SCHED_FIFO)", "nice -5 (...)"); read after Stop.
    const std::string& RenderPriority() const { return priority; }

    std::unique_ptr<Song> song;  // null with a feed from the start
    // When set (under lock, before SwitchOn), played in place of the song:
    // fills count interleaved values, going on from where it last ended.
    Feed feed;
    LoopingBuffer buffer;  // the ring, in the song's output format
    std::string outputError;
    std::string threadsNote;  // set when fewer render threads run than the cores would take
    std::mutex lock;          // held for each whole refill, and to switch playback on
    bool playing = false;     // under lock; never switched off
    int32_t lastWrite = 0;    // ring offset up to which rendered data reaches

private:
    // Opens the output and starts the render thread (and the song's helpers).
    void Start(Output output);
    void RenderThread();
    // Before the output starts, with playback on: the whole ring from the
    // song (or feed).
    void FillWholeRing();

    // Bytes the play cursor has moved since the output started, as the
    // render thread last saw it; and where in that count the song's first
    // frame is played (-1 until playback is switched on and a refill ran).
    std::atomic<int64_t> cursorBytes{0};
    std::atomic<int64_t> songStartBytes{-1};
    int32_t sampleRate = 0;
    bool fillFirst = false;      // a feed from the start: the whole ring before the output starts
    int64_t songValuesLeft = 0;  // of the song's length, not yet rendered

    Load load;             // written by the render thread as it ends, read after joining it
    std::string priority;  // written by the render thread as it starts, read after joining it
    std::atomic<bool> stopping{false};
    std::thread thread;  // not joinable if no render thread runs
};
