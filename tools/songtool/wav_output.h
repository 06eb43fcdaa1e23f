#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/replacing_file.h"

// A 16-bit stereo WAV file written while a song renders. It replaces what
// was at its path only when complete (see ReplacingFile): a failed or
// interrupted render leaves what was there.
class WavOutput {
public:
    // Opens the file and writes the header. False with "path: reason".
    bool Open(const std::string& path, int32_t sampleRate, int32_t sampleCount, std::string* error);
    // Appends interleaved values.
    bool Append(std::span<const int16_t> values, std::string* error);
    // Completes the file (flushed and closed), not yet in place.
    bool Finish(std::string* error) { return file.Finish(error); }
    // Puts a finished file in place.
    bool Place(std::string* error) { return file.Place(error); }
    // Finish, then Place.
    bool Commit(std::string* error) { return file.Commit(error); }
    // Closes and removes what was written, if it is not in place yet.
    void Abandon() { file.Abandon(); }

private:
    std::string path;  // for messages
    ReplacingFile file;
};
