#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/parameter_description.h"
#include "song_file/song_model.h"

// A song's devices as LV2 presets of their plugins (Turtle, as hosts and
// lilv read them): each parameter a port value that the plugin turns back
// into the very value the song stores, the sampler's recording as its
// state.
class PresetWriter {
public:
    struct Entry {
        std::string file;  // the preset's file, in the bundle
        int32_t typeCode = 0;
        std::string label;
    };

    // The preset file of a device; recording is the sampler's WAV file
    // beside it ("" for none). What a preset cannot carry exactly is named
    // in *reports, with where.
    static std::string Preset(const SongModel::Device& device, const std::string& label, const std::string& recording,
                              std::vector<std::string>* reports);
    // The bundle's manifest.ttl, listing its presets.
    static std::string Manifest(const std::vector<Entry>& entries);

    // The port value that the plugin (ParameterDescription::ControlValue,
    // then toParam) turns into exactly the stored value, if one does.
    static std::optional<float> Control(const ParameterDescription& parameter, float stored);
    // Where none does (a value past the ends of the range, such as
    // "pitchOffset = -0.01 norm", or one between the values a float control
    // gives): the control nearest to it, which the preset holds, beside the
    // stored value itself under kStored.
    static float NearestControl(const ParameterDescription& parameter, float stored);

    // The property of a preset's port that keeps a stored value no control
    // reaches, for songtool import; hosts pass it over.
    static constexpr const char* kStored = "urn:song-player:stored";
    // A Turtle string literal.
    static std::string Text(const std::string& text);
};
