#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "song_file/song_model.h"

// A song for a sequencer: its notes as a MIDI file (MidiExport) and its
// devices as a bundle of LV2 presets of their plugins, one preset a device,
// labelled for its track ("lead" its first device, "lead 2" its second,
// ...), with each sampler's recording as a GSM WAV file beside its preset.
// songtool import --presets reads them back (PresetChains).
class DawExport {
public:
    struct File {
        std::string path;  // relative to the folder written into
        std::vector<uint8_t> bytes;
    };

    // STEM.mid and STEM.lv2/ (manifest.ttl, NN-TRACK-D-TYPE.ttl and the
    // samplers' .wav files, NN the track's number, D the device's place).
    // What neither carries (gains, inputs and side-chains, automation,
    // values no control reaches) is named on *reports, once per kind.
    static std::vector<File> Export(const SongModel& song, std::span<const std::string> trackNames, int32_t beatsPerBar,
                                    const std::string& stem, std::vector<std::string>* reports);
};
