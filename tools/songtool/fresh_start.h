#pragma once

#include <cstdint>

class Song;

// Makes a freshly loaded song start at sample `first`, the way a sequencer
// starts playing from where its cursor stands: the devices start as loaded
// (no tails, no echoes of what came before), notes that began before
// `first` are left out, and every automation starts at the value it has at
// `first`. Rendering the song afterwards gives sample `first` onwards, from
// position 0.
class FreshStart {
public:
    // song must not have rendered yet.
    static void Apply(Song* song, int32_t first);
};
