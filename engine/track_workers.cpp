#include "engine/track_workers.h"

#include <algorithm>
#include <system_error>

#include "devices/atomic_wait.h"

// A block is published by bumping `block` (after the tracks' per-block
// settings are written); a thread takes a track by moving its `claimed`
// from the previous block's number to this one's, so a thread still busy
// with an older block can take nothing, and marks it `done` with this
// block's number when its channels are complete. Waits run from a later
// track to an earlier one only, so they cannot go round in a circle.

TrackWorkers::TrackWorkers(const std::vector<std::unique_ptr<Track>>& tracks, VoiceWorkers& voices, int32_t threadCount)
    : states(tracks.size()), voices(voices) {
    for (size_t t = 0; t < tracks.size(); ++t) {
        TrackState& state = states[t];
        state.track = tracks[t].get();
        for (auto& device : state.track->devices) {
            if (auto* instrument = dynamic_cast<Instrument*>(device.get())) state.instruments.push_back(instrument);
        }
        for (const TrackInput& input : state.track->inputs) {
            // A track reads this block's channels of an earlier track, and
            // the last block's of a later one (which must then wait for it).
            const int32_t source = input.sourceTrack;
            if (source < int32_t(t)) {
                state.inputs.push_back(source);
            } else if (source > int32_t(t)) {
                states[size_t(source)].inputs.push_back(int32_t(t));
            }
        }
    }
    threads.reserve(size_t(std::max(threadCount - 1, 0)));
    for (int32_t t = 1; t < threadCount; ++t) {
        try {
            threads.emplace_back(&TrackWorkers::Work, this, t);
        } catch (const std::system_error&) {
            break;  // no room for another (a process or address-space limit): render on those that run
        }
    }
}

bool TrackWorkers::GiveWorkToShare(const std::vector<std::unique_ptr<Track>>& tracks) {
    // Each track's level: one past the deepest of the tracks it waits for
    // (all earlier ones: a later source is waited for the other way round).
    std::vector<int32_t> level(tracks.size(), 0);
    std::vector<int32_t> width(tracks.size() + 1, 0);
    for (size_t t = 0; t < tracks.size(); ++t) {
        for (const TrackInput& input : tracks[t]->inputs) {
            const size_t source = size_t(input.sourceTrack);
            if (source < t) level[t] = std::max(level[t], level[source] + 1);
        }
        for (const TrackInput& input : tracks[t]->inputs) {
            const size_t source = size_t(input.sourceTrack);
            if (source > t) level[source] = std::max(level[source], level[t] + 1);
        }
    }
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (++width[size_t(level[t])] > 1) return true;
        for (const auto& device : tracks[t]->devices) {
            const auto* instrument = dynamic_cast<const Instrument*>(device.get());
            if (instrument && instrument->storingVoices[0] != nullptr) return true;
        }
    }
    return false;
}

TrackWorkers::~TrackWorkers() {
    stopping.store(true);
    block.fetch_add(1, std::memory_order_release);
    NotifyChange(block);
    for (std::thread& thread : threads) thread.join();
}

void TrackWorkers::Process(int32_t n, const std::atomic<bool>* stop) {
    int32_t lastNoise = -1;
    for (size_t t = 0; t < states.size(); ++t) {
        TrackState& state = states[t];
        state.track->Prepare(n);
        bool draws = false;
        for (const Instrument* instrument : state.instruments) draws = draws || instrument->DrawsNoise(n);
        state.noiseAfter.store(draws ? lastNoise : -1, std::memory_order_relaxed);
        if (draws) lastNoise = int32_t(t);
    }
    blockSamples.store(n, std::memory_order_relaxed);
    stopFlag = stop;
    tracksDone.store(0, std::memory_order_relaxed);
    const uint32_t next = block.load(std::memory_order_relaxed) + 1;
    block.store(next, std::memory_order_release);  // publishes the block
    NotifyChange(block);
    RunBlock(0, next);
}

void TrackWorkers::Work(int32_t thread) {
    uint32_t seen = 0;
    for (;;) {
        AwaitChange(block, seen);
        seen = block.load(std::memory_order_acquire);
        if (stopping.load()) return;
        RunBlock(thread, seen);
    }
}

void TrackWorkers::RunBlock(int32_t thread, uint32_t current) {
    const int32_t trackCount = int32_t(states.size());
    for (;;) {
        // Read before looking for work: whatever makes work after this bumps it.
        const uint32_t news = voices.News();
        if (tracksDone.load(std::memory_order_acquire) == trackCount ||
            block.load(std::memory_order_acquire) != current) {
            return;
        }
        if (voices.Help(thread) || RunReadyTrack(current)) continue;
        // Nothing to do until a track is done or voices are posted: sleep
        // rather than keep a core from the machine's other work.
        voices.AwaitNews(news);
    }
}

bool TrackWorkers::RunReadyTrack(uint32_t current) {
    for (TrackState& state : states) {
        if (state.claimed.load(std::memory_order_relaxed) == current || !Ready(state, current)) continue;
        uint32_t previous = current - 1;
        if (!state.claimed.compare_exchange_strong(previous, current, std::memory_order_acq_rel)) continue;
        // A stopped block still marks each track done, so the block ends.
        if (!stopFlag || !stopFlag->load(std::memory_order_relaxed)) {
            state.track->Render(blockSamples.load(std::memory_order_relaxed));
        }
        state.done.store(current, std::memory_order_release);
        tracksDone.fetch_add(1, std::memory_order_acq_rel);
        voices.Announce();
        return true;
    }
    return false;
}

bool TrackWorkers::Ready(const TrackState& state, uint32_t current) const {
    for (const int32_t input : state.inputs) {
        if (states[size_t(input)].done.load(std::memory_order_acquire) != current) return false;
    }
    const int32_t after = state.noiseAfter.load(std::memory_order_relaxed);
    return after < 0 || states[size_t(after)].done.load(std::memory_order_acquire) == current;
}
