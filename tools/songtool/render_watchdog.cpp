#include "tools/songtool/render_watchdog.h"

#include <algorithm>
#include <chrono>
#include <system_error>

RenderWatchdog::RenderWatchdog(double seconds) {
    try {
        thread = std::thread(&RenderWatchdog::Watch, this, seconds);
    } catch (const std::system_error&) {
        // No thread (a limit on processes): the render is judged between
        // blocks only.
    }
}

RenderWatchdog::~RenderWatchdog() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
}

void RenderWatchdog::Watch(double seconds) {
    constexpr double kLongest = 1e9;  // about 30 years: further ahead than the clock's ticks reach is never
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::min(seconds, kLongest)));
    std::unique_lock<std::mutex> lock(mutex);
    if (!wake.wait_until(lock, deadline, [this] { return ending; })) fired.store(true);
}
