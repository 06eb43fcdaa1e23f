#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/song.h"

// The song a plugin instance plays: one track holding one device of its
// type, at the host's rate, compiled from a song source as `songtool build`
// compiles it, so that the device (and a sampler's recording, imported from
// the same WAV file) holds exactly what the song tools would give it.
class DeviceSong {
public:
    // The song's tempo, which the delay's steps follow, until the host
    // tells another (a whole number of beats a minute within the range
    // below: the engine's tempo is whole, and the delay makes room for the
    // slowest).
    static constexpr int32_t kTempo = 120;
    static constexpr int32_t kSlowestTempo = 30;
    static constexpr int32_t kFastestTempo = 300;

    // The song's source: a sampler takes its recording from the WAV file at
    // recordingPath ("" for none: it stays silent).
    static std::string Source(int32_t typeCode, int32_t rate, const std::string& recordingPath);

    // Compiles and loads the song; false with *error (the compiler's
    // message) when the source does not build, for instance when the
    // recording is not a WAV file the song tools take.
    bool Build(int32_t typeCode, int32_t rate, const std::string& recordingPath, std::string* error);

    // After a successful Build.
    Song& Playing() { return *song; }
    bool Built() const { return song != nullptr; }

private:
    std::vector<uint8_t> bytes;
    std::unique_ptr<Song> song;
};
