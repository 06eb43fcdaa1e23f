#pragma once

#include <string>

// "-" as an output file names standard output: a WAV or a source can go
// down a pipe (songtool render song.txt - | aplay) or into a file the shell
// opened.
class StandardOutput {
public:
    // "-", or the system's own names for it (which on a terminal must be
    // refused as "-" is).
    static bool Named(const std::string& path) {
#ifdef _WIN32
        return path == "-";
#else
        return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
#endif
    }
    // The name to write standard output through, or empty with the reason
    // in *error: a terminal would show binary data as garbage, and Windows
    // has no name for it.
    static std::string Path(std::string* error);
};
