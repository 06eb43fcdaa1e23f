#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/midi_file.h"

// A song's notes as a format-1 MIDI file: one MIDI track per song track
// with notes (named after it, each on a channel of its own, channel 10 left
// to drums), the song's tempo, and every event on the tick that songtool
// import turns back into its very sample.
//
// The division is kDivision ticks a beat (96 x 341: the song's own grid of
// 96 ticks a beat falls on whole ticks). Where a tick is shorter than a
// sample (at 44.1 kHz, any tempo above 80.8 bpm) every sample has ticks
// that give it back; of those, one on the song's grid is taken when there is
// one, else the nearest to the sample's exact time. Where a tick is longer,
// an event goes to the nearest tick and may come back a sample off: that is
// reported.
class MidiExport {
public:
    static constexpr int32_t kDivision = 96 * 341;

    // trackNames: the song's, one per track. What MIDI cannot hold (notes
    // above 127, velocities above 127 or a start at velocity 0, events of
    // other kinds) is reported on *reports once per kind with a count.
    static MidiFile Export(const SongModel& song, std::span<const std::string> trackNames, int32_t beatsPerBar,
                           std::vector<std::string>* reports);
};
