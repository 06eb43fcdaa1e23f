#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Sets a flag once a time has passed, from a thread of its own, so that a
// render which checks the flag between tracks (Song::StopWhen) ends within
// the block it is in, however long that block would take. Nothing is
// killed and the render allocates nothing: it only reads the flag.
class RenderWatchdog {
public:
    // Sets the flag `seconds` from now. Where the system lets no thread
    // start, the flag is never set (Running says so).
    explicit RenderWatchdog(double seconds);
    ~RenderWatchdog();  // ends the thread at once
    RenderWatchdog(const RenderWatchdog&) = delete;
    RenderWatchdog& operator=(const RenderWatchdog&) = delete;

    const std::atomic<bool>* Flag() const { return &fired; }
    bool Fired() const { return fired.load(); }
    bool Running() const { return thread.joinable(); }

private:
    void Watch(double seconds);

    std::atomic<bool> fired{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool ending = false;  // under mutex
    std::thread thread;
};
