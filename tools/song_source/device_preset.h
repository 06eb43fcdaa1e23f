#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "tools/song_source/turtle_graph.h"

// An LV2 preset of one of the devices' plugins, as a sequencer saves it (or
// songtool export-daw writes it): the plugin it applies to
// (urn:song-player:TYPE), its label, its control values by port symbol, and
// for the sampler the recording its state names. What songtool import
// --presets gives a track.
class DevicePreset {
public:
    // The presets for the devices' plugins in every .ttl file in folder and
    // the folders within it, in the order of their paths (presets of other
    // plugins and other Turtle files are passed over). False with *error
    // when the folder cannot be read; a file that is not Turtle is named in
    // *reports and passed over.
    static bool ReadFolder(const std::string& folder, std::vector<DevicePreset>* presets,
                           std::vector<std::string>* reports, std::string* error);
    // The presets described in graph, in the order of their first statements.
    static std::vector<DevicePreset> FromGraph(const TurtleGraph& graph);

    // The device as a song source writes it: "  device TYPE\n" and a line for
    // each setting that differs from the default, holding exactly what the
    // plugin plays with the preset applied (or, where songtool export-daw
    // kept a value no control gives, and the control is as it wrote it, that
    // value); "    sample = ..." with the
    // recording's path relative to sourceFolder, where that is possible.
    // Ports the device does not have, and a recording whose path a source
    // cannot spell, are named in *reports.
    std::string Source(const std::string& sourceFolder, std::vector<std::string>* reports) const;

    std::string label;     // rdfs:label, else the name of its file without .ttl
    std::string where;     // the preset's URI, for messages
    int32_t typeCode = 0;  // the device type it applies to
    struct Port {
        std::string symbol;
        float value = 0.0f;  // as a host reads it: a float
        // The stored value songtool export-daw kept beside a value no
        // control gives exactly, if any.
        std::optional<float> stored;
    };
    std::vector<Port> ports;
    std::string recording;  // the sampler's WAV file, "" for none
};
