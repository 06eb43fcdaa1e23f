#include "devices/voice_workers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

// Every other thread takes part in every job and checks in when it has run
// out of voices; Render returns only then, so no thread still reads a job
// when the next one is written, and none can miss one. Jobs come every few
// hundred microseconds, so a waiting thread spins a little before it sleeps.

namespace {

constexpr int32_t kSpins = 4000;  // a few microseconds

// Tells the processor that this is a spin-wait loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Waits until value differs from old.
template <typename T>
void AwaitChange(const std::atomic<T>& value, T old) {
    for (int32_t spin = 0; spin < kSpins; ++spin) {
        if (value.load(std::memory_order_acquire) != old) return;
        Pause();
    }
#ifdef _WIN32
    // The C++ library's atomic wait for Windows (GCC 12) can miss a
    // notification and sleep for ever: the system's own address wait cannot.
    while (value.load(std::memory_order_acquire) == old) {
        WaitOnAddress(const_cast<std::atomic<T>*>(&value), &old, sizeof old, INFINITE);
    }
#else
    value.wait(old, std::memory_order_acquire);
#endif
}

// Wakes every thread in AwaitChange on value.
template <typename T>
void NotifyChange(std::atomic<T>& value) {
    static_assert(sizeof(std::atomic<T>) == sizeof(T) && std::atomic<T>::is_always_lock_free);
#ifdef _WIN32
    WakeByAddressAll(&value);
#else
    value.notify_all();
#endif
}

}  // namespace

VoiceWorkers::VoiceWorkers(int32_t threadCount) : values(size_t(kMaxVoices) * 2 * kChunk) {
    if (threadCount < 1) threadCount = 1;
    for (int32_t t = 0; t < threadCount; ++t) memos.push_back(std::make_unique<SineMemo>());
    for (int32_t t = 1; t < threadCount; ++t) threads.emplace_back(&VoiceWorkers::Work, this, t);
}

VoiceWorkers::~VoiceWorkers() {
    stopping.store(true);
    generation.fetch_add(1, std::memory_order_release);
    NotifyChange(generation);
    for (std::thread& thread : threads) thread.join();
}

void VoiceWorkers::Render(Voice* const* voices, int32_t* seeds, int32_t count, int32_t samples) {
    jobVoices = voices;
    jobSeeds = seeds;
    jobCount = count;
    jobSamples = samples;
    nextVoice.store(0, std::memory_order_relaxed);
    threadsDone.store(0, std::memory_order_relaxed);
    generation.fetch_add(1, std::memory_order_release);  // publishes the job
    NotifyChange(generation);
    RenderVoices(0);
    const int32_t others = int32_t(threads.size());
    for (int32_t done = threadsDone.load(std::memory_order_acquire); done < others;
         done = threadsDone.load(std::memory_order_acquire)) {
        AwaitChange(threadsDone, done);
    }
}

void VoiceWorkers::Work(int32_t thread) {
    uint32_t seen = 0;
    for (;;) {
        AwaitChange(generation, seen);
        seen = generation.load(std::memory_order_acquire);
        if (stopping.load()) return;
        RenderVoices(thread);
        threadsDone.fetch_add(1, std::memory_order_release);
        NotifyChange(threadsDone);
    }
}

void VoiceWorkers::RenderVoices(int32_t thread) {
    SineMemo& sines = *memos[size_t(thread)];
    for (int32_t k = nextVoice.fetch_add(1, std::memory_order_relaxed); k < jobCount;
         k = nextVoice.fetch_add(1, std::memory_order_relaxed)) {
        double* left = &values[size_t(k) * 2 * kChunk];
        rendered[size_t(k)] = jobVoices[k]->Render(left, left + kChunk, jobSamples, jobSeeds[k], sines);
    }
}
