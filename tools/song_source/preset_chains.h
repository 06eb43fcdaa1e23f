#pragma once

#include <string>
#include <vector>

#include "tools/song_source/device_preset.h"

// Presets given to the tracks of an imported song by their labels: the
// preset labelled "lead" (or "lead 1") is the first device of the track
// named lead, "lead 2" its second, and so on, in the order of the numbers.
// songtool export-daw labels the presets of a song's devices so.
class PresetChains {
public:
    struct Chain {
        std::string track;
        std::vector<const DevicePreset*> devices;  // in chain order
    };

    // Two presets for one place of a track are named in *reports; the first
    // is taken.
    PresetChains(const std::vector<DevicePreset>& presets, std::vector<std::string>* reports);

    // The chain of the track of this name, taken out of those left ({} for
    // none).
    std::vector<const DevicePreset*> Take(const std::string& track);
    // The chains no track took, in the order of their first presets.
    const std::vector<Chain>& Left() const { return chains; }

private:
    std::vector<Chain> chains;
};
