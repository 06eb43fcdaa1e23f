#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/song_source/device_preset.h"
#include "tools/song_source/midi_file.h"
#include "tools/song_source/midi_mapping.h"

// Turns a MIDI file into a song source that songtool build takes as it is:
// one track per MIDI track with notes (per channel, where a track holds
// notes of several), each with a default instrument, every note an event at
// the sample its MIDI time gives (MidiClock), and the mapped controllers as
// automation of the instrument's parameters. The song's tempo is the file's
// first; it serves bars and beats only, since every event keeps its time.
//
// What a song cannot hold is reported, once per kind with a count, on
// *reports: velocities (kept, but heard by no instrument), aftertouch,
// program changes, controllers without a mapping, a note started again while
// it sounds (the sounding one is released there), releases of notes not
// sounding, notes never released, tempo changes (bars no longer fall on the
// grid after them), presets no track takes.
class MidiImport {
public:
    struct Options {
        int32_t sampleRate = 44100;
        std::string instrument = "subtractive";  // or "fm"
        std::vector<MidiMapping> mappings;
        std::string fileName;  // for the opening comment
        // Devices for the tracks, by their labels (PresetChains): a track
        // whose first preset is an instrument plays through it instead of
        // the default one; the master's presets go on the master; the chains
        // of effects left over become tracks of their own, without inputs.
        std::vector<DevicePreset> presets;
        std::string sourceFolder = ".";  // where the source goes: recordings are named from there
    };
    // Tracks of the song at most, the master aside: each plays through an
    // instrument of its own, within the memory a song may take.
    static constexpr size_t kMaxTracks = 256;

    // False with the reason in *error (an unknown parameter in a mapping, a
    // time past what a song holds).
    static bool Import(const MidiFile& file, const Options& options, std::string* source,
                       std::vector<std::string>* reports, std::string* error);
};
