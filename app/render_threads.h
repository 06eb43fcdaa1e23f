#pragma once

#include <cstdint>
#include <string>

class Song;

// How many threads a render takes: by default one per core, the calling
// thread included. The output is the same on any number.
class RenderThreads {
public:
    // The machine's cores, at least 1.
    static int32_t Cores();
    // "rendering on R of A threads: the system lets no more start".
    static std::string Shortfall(int32_t running, int32_t asked);
    // Renders song on up to `threads` threads; when fewer start, says so on
    // stderr after "program: ". Returns how many render.
    static int32_t Start(Song& song, int32_t threads, const char* program);
};
