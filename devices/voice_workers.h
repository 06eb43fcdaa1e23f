#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "devices/voice.h"
#include "dsp/sine_memo.h"

// Threads that render the voices of one instrument chunk side by side
// (Instrument::Process hands them out). The calling thread works too, so
// `threads` counts it. Everything is allocated here, up front: per voice a
// place for the values it stores, per thread a SineMemo.
class VoiceWorkers {
public:
    static constexpr int32_t kChunk = 256;  // samples rendered between two meetings
    static constexpr int32_t kMaxVoices = 256;
    static constexpr int32_t kMinVoices = 4;  // fewer render on the calling thread alone

    explicit VoiceWorkers(int32_t threads);
    ~VoiceWorkers();
    VoiceWorkers(const VoiceWorkers&) = delete;
    VoiceWorkers& operator=(const VoiceWorkers&) = delete;

    int32_t ThreadCount() const { return int32_t(memos.size()); }

    // Renders voices[0..count) for samples (at most kChunk) samples each,
    // voice k drawing its noise from seeds[k], which moves on; voice k's
    // values land in Left(k) and Right(k) and the number it stored in
    // Rendered(k). Returns when all are done.
    void Render(Voice* const* voices, int32_t* seeds, int32_t count, int32_t samples);

    const double* Left(int32_t k) const { return &values[size_t(k) * 2 * kChunk]; }
    const double* Right(int32_t k) const { return &values[(size_t(k) * 2 + 1) * kChunk]; }
    int32_t Rendered(int32_t k) const { return rendered[size_t(k)]; }

private:
    void Work(int32_t thread);
    void RenderVoices(int32_t thread);

    std::vector<std::unique_ptr<SineMemo>> memos;  // one per thread, the caller's first
    std::vector<double> values;                    // kMaxVoices × 2 channels × kChunk
    std::array<int32_t, kMaxVoices> rendered{};
    std::vector<std::thread> threads;

    // The job, set by Render before it is published through generation.
    Voice* const* jobVoices = nullptr;
    int32_t* jobSeeds = nullptr;
    int32_t jobCount = 0;
    int32_t jobSamples = 0;
    std::atomic<int32_t> nextVoice{0};    // the next voice to take
    std::atomic<int32_t> threadsDone{0};  // other threads through with the job
    std::atomic<uint32_t> generation{0};  // bumped for each job; the other threads wait on it
    std::atomic<bool> stopping{false};
};
