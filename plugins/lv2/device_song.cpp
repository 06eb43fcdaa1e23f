/*
 * Turns a device type, a rate and an optional recording path into a loaded song. Source writes the
 * one-track song as text, Build compiles that text with SongCompiler and loads the result into a
 * Song. The compiled bytes are kept in the member beside the Song.
 */
#include "plugins/lv2/device_song.h"

#include "devices/device_type.h"
#include "engine/device_types.h"
#include "tools/song_source/song_compiler.h"

std::string DeviceSong::Source(int32_t typeCode, int32_t rate, const std::string& recordingPath) {
    // For a type named fm at 48000 Hz, this gives "tempo 120\nrate 48000\nlength 1 bars\ntrack
    // plugin\n  device fm\n".
    std::string source = "tempo " + std::to_string(kTempo) + "\nrate " + std::to_string(rate) +
                         "\nlength 1 bars\ntrack plugin\n  device " + std::string(kDeviceTypes[size_t(typeCode)].name) +
                         "\n";
    // Only the sampler gets a sample line, so other types ignore recordingPath.
    if (typeCode == int32_t(DeviceType::GsmSampler) && !recordingPath.empty()) {
        source += "    sample = \"" + recordingPath + "\"\n";
    }
    return source;
}

bool DeviceSong::Build(int32_t typeCode, int32_t rate, const std::string& recordingPath, std::string* error) {
    // Source puts the path inside double quotes on a line of its own. A quote or line break in it
    // would end the string or the line early and change the song.
    if (recordingPath.find_first_of("\"\n\r") != std::string::npos) {
        *error = "a recording's path may hold no double quote and no line break: \"" + recordingPath + "\"";
        return false;
    }
    std::vector<uint8_t> built;
    SourceError sourceError;
    if (!SongCompiler::Build(Source(typeCode, rate, recordingPath), "/", SongCompiler::ReadFromDisk, &built,
                             &sourceError)) {
        *error = sourceError.message;
        return false;
    }
    auto loaded = std::make_unique<Song>(built.data());
    // The slowest tempo is set before ReserveAnyValue(0), so what is reserved covers the slowest
    // tempo a host may later ask for. Then the tempo goes back to the default.
    loaded->SetTempo(kSlowestTempo);
    loaded->ReserveAnyValue(0);
    loaded->SetTempo(kTempo);
    // The members are replaced only after every step has succeeded. A failed Build leaves the
    // earlier song and Built() as they were.
    bytes = std::move(built);
    song = std::move(loaded);
    return true;
}
