#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Song;

// The tracks a musician singles out with --solo and --mute, by name or by
// number (counted from 0 in file order, as songtool info and the render
// report count them).
class TrackChoice {
public:
    // The index of the track that text names, or -1 with *error saying
    // which names there are.
    static int32_t Find(const std::string& text, const std::vector<std::string>& names, std::string* error);

    // Keeps a muted track's sound out of every later track: its inputs into
    // later tracks' left and right are dropped, while the side-chain feeds it
    // gives stay, so compressors it ducks act as in the full mix. The track
    // still runs (its voices, effect tails and draws from the noise sequence
    // are unchanged), so every track it does not feed sounds exactly as in
    // the full mix. An input with "channel 1" feeds both pairs and is dropped
    // whole. Call before rendering.
    static void Mute(Song* song, int32_t track);
};
