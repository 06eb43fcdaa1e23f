#pragma once

#include <cstdint>

// Engine-wide settings. Written while a song loads (before any rendering
// thread exists) and read everywhere without locking.
inline double globalSampleRate = 44100.0;  // samples per second
inline int32_t globalTempo = 120;          // beats per minute
inline int32_t randomSeed = 1;             // state of Random(); odd, never 0
// Voices of an instrument rendered side by side in vector lanes, at most: 1
// renders each alone (the scalar code every lane must equal), 2 or 4 as the
// processor allows (an instrument takes the widest it runs up to this).
inline int32_t voiceLanes = 4;
