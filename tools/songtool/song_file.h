#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/song_check.h"

// A song file read into memory and validated: what every command that takes
// a SONG.bin starts with. Song(bytes.data()) is safe once Load returned 0.
class SongFile {
public:
    // Reads and checks path. On failure says why on stderr ("songtool: path:
    // ...") and returns the exit code: kExitSystemFailure if the file could
    // not be read, kExitBadInput if its content is broken.
    int Load(const std::string& path);

    std::string path;
    std::vector<uint8_t> bytes;
    std::optional<SongCheck> check;  // set once the file was read
};
