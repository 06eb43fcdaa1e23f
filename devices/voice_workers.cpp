#include "devices/voice_workers.h"

#include <algorithm>

#include "devices/atomic_wait.h"

// A helper counts itself in (helpers) before it looks whether a chunk is
// open, and out when it is through; the owner closes the chunk and then
// waits until no helper is in. Both sides use sequentially consistent
// operations, so either the owner sees the helper in, or the helper sees the
// chunk closed: no helper reads a chunk after Render returns, and the next
// chunk's fields are written only then. The owner waits for the last helper
// the way threads wait for work, spinning a little, then asleep: an owner at
// real-time priority that spun without end could keep a helper that shares
// its core from ever finishing.

VoiceWorkers::VoiceWorkers(int32_t threads) : values(size_t(kMaxVoices) * 2 * kChunk) {
    if (threads < 1) threads = 1;
    for (int32_t t = 0; t <= threads; ++t) memos.push_back(std::make_unique<SineMemo>());
}

void VoiceWorkers::Render(StoringVoice* const* voices, int32_t* seeds, int32_t count, int32_t samples) {
    jobVoices = voices;
    jobSeeds = seeds;
    jobCount = count;
    jobSamples = samples;
    nextVoice.store(0, std::memory_order_relaxed);
    open.store(true);
    Announce();
    RenderVoices(*memos.back());
    open.store(false);
    for (int32_t inside = helpers.load(); inside != 0; inside = helpers.load()) AwaitChange(helpers, inside);
}

bool VoiceWorkers::Help(int32_t thread) {
    if (!open.load(std::memory_order_relaxed)) return false;
    helpers.fetch_add(1);
    const bool rendered = open.load() && RenderVoices(*memos[size_t(thread)]);
    if (helpers.fetch_sub(1) == 1) NotifyChange(helpers);
    return rendered;
}

void VoiceWorkers::Announce() {
    news.fetch_add(1, std::memory_order_release);
    NotifyChange(news);
}

void VoiceWorkers::AwaitNews(uint32_t seen) const { AwaitChange(news, seen); }

bool VoiceWorkers::RenderVoices(SineMemo& sines) {
    bool any = false;
    for (int32_t k = nextVoice.fetch_add(kGroup, std::memory_order_relaxed); k < jobCount;
         k = nextVoice.fetch_add(kGroup, std::memory_order_relaxed)) {
        // A group of neighbours, which their instrument may render side by side.
        const int32_t end = std::min(k + kGroup, jobCount);
        std::array<double*, kGroup> left;
        std::array<double*, kGroup> right;
        for (int32_t j = k; j < end; ++j) {
            left[size_t(j - k)] = &values[size_t(j) * 2 * kChunk];
            right[size_t(j - k)] = left[size_t(j - k)] + kChunk;
        }
        for (int32_t j = k; j < end;) {
            const size_t first = size_t(j - k);
            j += jobVoices[j]->StoreSideBySide(&jobVoices[j], end - j, &left[first], &right[first], jobSamples,
                                               &jobSeeds[j], &rendered[size_t(j)], sines);
        }
        any = true;
    }
    return any;
}
