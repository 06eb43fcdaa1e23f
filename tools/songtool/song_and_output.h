#pragma once

#include <string>
#include <vector>

// The arguments of a command that reads one song and writes one output:
// SONG [-o OUT] (export-midi, export-daw).
struct SongAndOutput {
    std::string song;
    std::string output;  // "" when not given

    // kExitOk, or kExitShowUsage for arguments of another shape.
    static int Parse(const std::vector<std::string>& args, SongAndOutput* parsed);
};
