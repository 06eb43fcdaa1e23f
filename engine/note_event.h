#pragma once

#include <cstdint>

// One note event of a track; the song data stores it in 7 bytes.
struct NoteEvent {
    enum Kind : int32_t { Start = 0, Release = 1 };  // other kinds do nothing
    int32_t delta = 0;                               // samples since the track's previous event
    int32_t kind = Start;
    int32_t note = 0;      // 0..255
    int32_t velocity = 0;  // 0..255
};
