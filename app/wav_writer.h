#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class Song;

// Renders a whole song into a 16-bit stereo PCM WAV file as its export
// stream gives it (ExportStream), drawing a progress bar as it goes.
class WavWriter {
public:
    static constexpr int32_t kBarWidth = 32;
    static constexpr int32_t kBlocksPerDrawing = 200;

    explicit WavWriter(Song* song) : song(song) {}

    // Writes the file, which replaces what was at path only once complete
    // (see ReplacingFile). On failure returns false with "path: reason" in
    // *error, and what was at path stays as it was.
    bool Write(const std::string& path, std::string* error);

    // "\r[" + 32 marks + "]" for block position c of sampleCount.
    static std::string ProgressBar(int32_t position, int32_t sampleCount);

    Song* song;                    // not owned; must not have rendered yet
    std::FILE* progress = stdout;  // where the bar is drawn; null draws nothing
    int32_t barsDrawn = 0;         // by the last Write, so a caller knows to end the bar's line
    // Called once, when the export's first seconds project it to last
    // longer than RenderForecast::kLongSeconds, with the projected seconds
    // of the whole export (the bar's line is not ended).
    std::function<void(double seconds)> announceLong;
};
