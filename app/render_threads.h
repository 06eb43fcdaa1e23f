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
    // "rendering on 1 of A threads: each track waits for the one before it
    // and no instrument shares its voices, so more would only wait", for a
    // song that gives threads nothing to share (Song::Shares).
    static std::string Unshared(int32_t asked);
    // Renders song on up to `threads` threads; when fewer start, or the song
    // gives threads nothing to share, says so on stderr after "program: ".
    // Returns how many render.
    static int32_t Start(Song& song, int32_t threads, const char* program);
};
