#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Song;

// Renders a song once and writes every track's channels 0 and 1 (after the
// track's gain) into a 16-bit stereo WAV file of its own, for mixing work:
// the same 100-sample blocks, length and 16-bit conversion as the normal
// render, so the master's stem is that render byte for byte.
class StemWriter {
public:
    explicit StemWriter(Song* song) : song(song) {}

    // Names of the stems, in track order: track0.wav, track1.wav, ...,
    // master.wav for the last track (the names songtool dump gives tracks).
    static std::vector<std::string> Names(int32_t trackCount);

    // Writes the stems into directory, which must exist. On failure returns
    // false with "path: reason" in *error and removes what it wrote.
    bool Write(const std::string& directory, std::string* error);

    Song* song;                    // not owned; rendered from where it stands
    std::FILE* progress = stderr;  // where the bar is drawn; null draws nothing
    int32_t barsDrawn = 0;
};
