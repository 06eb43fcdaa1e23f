#pragma once

#include <string>

// "-" as an output file names standard output: a WAV or a source can go
// down a pipe (songtool render song.txt - | aplay) or into a file the shell
// opened.
class StandardOutput {
public:
    static bool Named(const std::string& path) { return path == "-"; }
    // The name to write standard output through, or empty with the reason
    // in *error: a terminal would show binary data as garbage, and Windows
    // has no name for it.
    static std::string Path(std::string* error);
};
