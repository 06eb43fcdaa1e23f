#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/storing_voice.h"
#include "dsp/sine_memo.h"

// A board on which one instrument at a time posts the voices of one chunk
// for the song's render threads to render side by side: the instrument
// (the owner) renders too and returns when every voice is done; a thread
// with nothing else to do helps. Threads are numbered 0..threads-1 by their
// owner (the song); each has its own SineMemo, and so has the posting
// instrument. Everything is allocated here, up front: per voice a place for
// the values it stores.
class VoiceWorkers {
public:
    static constexpr int32_t kChunk = 256;  // samples rendered per posting
    static constexpr int32_t kMaxVoices = 256;
    static constexpr int32_t kMinVoices = 4;  // fewer render on the owner's thread alone
    static constexpr int32_t kGroup = 4;      // neighbouring voices a thread takes at once

    explicit VoiceWorkers(int32_t threads);
    VoiceWorkers(const VoiceWorkers&) = delete;
    VoiceWorkers& operator=(const VoiceWorkers&) = delete;

    int32_t ThreadCount() const { return int32_t(memos.size()) - 1; }

    // The board serves one instrument at a time: TryOwn takes it if it is
    // free (the owner then reads the values until Disown).
    bool TryOwn() { return !owned.exchange(true, std::memory_order_acquire); }
    void Disown() { owned.store(false, std::memory_order_release); }

    // For the owner: renders voices[0..count) for samples (at most kChunk)
    // samples each, voice k drawing its noise from seeds[k], which moves on;
    // voice k's values land in Left(k) and Right(k) and the number it stored
    // in Rendered(k). Returns when all are done.
    void Render(StoringVoice* const* voices, int32_t* seeds, int32_t count, int32_t samples);

    // For any other thread: renders voices of the posted chunk, if there is
    // one, with thread's SineMemo. Returns whether it rendered any.
    bool Help(int32_t thread);

    // News for threads that wait for something to do: a count bumped when a
    // chunk is posted and on every Announce. A waiting thread reads News,
    // looks for work, and if it finds none, AwaitNews with what it read.
    uint32_t News() const { return news.load(std::memory_order_acquire); }
    void Announce();
    void AwaitNews(uint32_t seen) const;

    const double* Left(int32_t k) const { return &values[size_t(k) * 2 * kChunk]; }
    const double* Right(int32_t k) const { return &values[(size_t(k) * 2 + 1) * kChunk]; }
    int32_t Rendered(int32_t k) const { return rendered[size_t(k)]; }

private:
    bool RenderVoices(SineMemo& sines);

    std::vector<std::unique_ptr<SineMemo>> memos;  // one per thread, then the owner's
    std::vector<double> values;                    // kMaxVoices × 2 channels × kChunk
    std::array<int32_t, kMaxVoices> rendered{};

    std::atomic<bool> owned{false};
    // The chunk, written by Render before it opens it.
    StoringVoice* const* jobVoices = nullptr;
    int32_t* jobSeeds = nullptr;
    int32_t jobCount = 0;
    int32_t jobSamples = 0;
    std::atomic<int32_t> nextVoice{0};  // the next voice to take
    std::atomic<bool> open{false};      // helpers may take voices
    std::atomic<int32_t> helpers{0};    // threads inside Help
    std::atomic<uint32_t> news{0};
};
