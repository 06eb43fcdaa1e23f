#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "devices/instrument.h"
#include "devices/voice_workers.h"
#include "engine/track.h"

// Threads that render the tracks of one block side by side, with the same
// output as one thread. A track may start once the tracks it reads (its
// inputs) are done; a track that may draw noise in this block also waits
// for the previous such track, so every noise value is drawn in the order
// one thread draws it, and no two threads use the noise state at once.
// Each track's own arithmetic does not depend on the thread that runs it.
// A thread that finds no track ready helps with the voices posted on the
// shared VoiceWorkers. The calling thread works too, as thread 0.
class TrackWorkers {
public:
    // The tracks and voices must outlive this object. Starts threads - 1
    // threads, or as many as the system lets start (ThreadCount says).
    TrackWorkers(const std::vector<std::unique_ptr<Track>>& tracks, VoiceWorkers& voices, int32_t threads);
    ~TrackWorkers();
    TrackWorkers(const TrackWorkers&) = delete;
    TrackWorkers& operator=(const TrackWorkers&) = delete;

    // Whether threads find anything to do side by side in these tracks: two
    // tracks that can render at once (the widest level of the graph of
    // what each track waits for is wider than one), or an instrument that
    // hands its voices to other threads. In a chain where each track reads
    // the one before and only effects work, more threads would only wait on
    // each other, and slow the render down.
    static bool GiveWorkToShare(const std::vector<std::unique_ptr<Track>>& tracks);

    // Every track's Process(n), in an order the tracks allow; once *stop
    // (if not null) is set, the tracks not yet begun are passed over.
    void Process(int32_t n, const std::atomic<bool>* stop = nullptr);

    // The threads that render, the calling one included.
    int32_t ThreadCount() const { return int32_t(threads.size()) + 1; }

private:
    struct TrackState {
        Track* track = nullptr;
        std::vector<Instrument*> instruments;  // the track's devices that can draw noise
        std::vector<int32_t> inputs;           // the tracks it reads
        std::atomic<int32_t> noiseAfter{-1};   // this block: the earlier track that may draw noise, if it may
        std::atomic<uint32_t> claimed{0};      // the last block a thread took it in
        std::atomic<uint32_t> done{0};         // the last block it was rendered in
    };

    void Work(int32_t thread);
    // Renders tracks and helps with voices until the block is done, or,
    // on a thread that fell behind, until it sees a newer block.
    void RunBlock(int32_t thread, uint32_t block);
    bool RunReadyTrack(uint32_t block);
    bool Ready(const TrackState& state, uint32_t block) const;

    std::vector<TrackState> states;
    VoiceWorkers& voices;
    std::vector<std::thread> threads;
    std::atomic<int32_t> blockSamples{0};
    const std::atomic<bool>* stopFlag = nullptr;  // this block's, written before it is published
    std::atomic<int32_t> tracksDone{0};           // in this block
    std::atomic<uint32_t> block{0};               // bumped for each block; the other threads wait on it
    std::atomic<bool> stopping{false};
};
