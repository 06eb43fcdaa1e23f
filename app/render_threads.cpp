/*
 * Starts a song's render threads and words the stderr note for a shortfall, choosing it by whether
 * the song shares work between threads (Song::Shares).
 */
#include "app/render_threads.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "engine/song.h"

// hardware_concurrency returns 0 when it cannot tell, hence the floor of 1.
int32_t RenderThreads::Cores() { return int32_t(std::max(1u, std::thread::hardware_concurrency())); }

std::string RenderThreads::Shortfall(int32_t running, int32_t asked) {
    return "rendering on " + std::to_string(running) + " of " + std::to_string(asked) +
           " threads: the system lets no more start";
}

std::string RenderThreads::Unshared(int32_t asked) {
    return "rendering on 1 of " + std::to_string(asked) +
           " threads: each track waits for the one before it and no instrument shares its voices, so more "
           "would only wait";
}

int32_t RenderThreads::Start(Song& song, int32_t threads, const char* program) {
    const int32_t running = song.UseThreads(threads);
    // When the song shares nothing, its own structure explains the single thread, not a system
    // limit.
    if (running < threads && !song.Shares()) {
        std::fprintf(stderr, "%s: %s\n", program, Unshared(threads).c_str());
    } else if (running < threads) {
        std::fprintf(stderr, "%s: %s (the same output, more slowly)\n", program, Shortfall(running, threads).c_str());
    }
    return running;
}
