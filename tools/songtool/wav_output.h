#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// A 16-bit stereo WAV file written while a song renders. A regular file (or
// one that does not exist yet) is written beside its place and renamed over
// it when complete, so a failed render leaves what was there; a path that
// names something else (a device, a pipe) is written directly.
class WavOutput {
public:
    WavOutput() = default;
    ~WavOutput() { Abandon(); }
    WavOutput(const WavOutput&) = delete;
    WavOutput& operator=(const WavOutput&) = delete;

    // Opens the file and writes the header. False with "path: reason".
    bool Open(const std::string& path, int32_t sampleRate, int32_t sampleCount, std::string* error);
    // Appends interleaved values.
    bool Append(std::span<const int16_t> values, std::string* error);
    // Completes the file (flushed and closed), not yet in place.
    bool Finish(std::string* error);
    // Puts a finished file in place.
    bool Place(std::string* error);
    // Finish, then Place.
    bool Commit(std::string* error) { return Finish(error) && Place(error); }
    // Closes and removes what was written, if it is not in place yet.
    void Abandon();

private:
    bool Fail(const char* what, std::string* error);

    std::string path;       // where the file ends up
    std::string temporary;  // what is written; path itself when written directly
    std::string final;      // what temporary is renamed to; empty when written directly
    std::FILE* file = nullptr;
};
