// The player: plays the embedded song in real time, or with -w [path]
// renders it into a WAV file ("out.wav" by default); --help says so.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/real_time_playback.h"
#include "app/wav_writer.h"
#include "data/song_data.h"
#include "engine/song.h"

namespace {

int ExportWav(const char* path) {
    Song song(kSongData);
    std::printf("WAV writer activated.\n");
    std::printf("Rendering...\n");
    std::fflush(stdout);
    WavWriter writer(&song);
    std::string error;
    if (!writer.Write(path, &error)) {
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "player: %s\n", error.c_str());
        return 1;
    }
    std::printf("\n\nWAV file written to \"%s\". Enjoy.\n", path);
    return 0;
}

constexpr const char* kUsage =
    "usage: player [-w [PATH]]\n"
    "  (nothing)   play the song through the default audio output; Escape quits\n"
    "  -w [PATH]   render the song into a 16-bit stereo WAV file at PATH, by default\n"
    "              \"out.wav\" in the current folder\n"
    "  --help, -h  show this and do nothing else\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "-w") == 0) {
        const char* path = argc >= 3 ? argv[2] : "out.wav";
        if (path[0] == '\0') {
            std::fprintf(stderr, "player: -w needs a file name, not an empty one (or nothing, for out.wav)\n");
            return 2;
        }
        return ExportWav(path);
    }
    return PlayInRealTime(kSongData, "player", "player -w [path] writes the song to a WAV file instead.");
}
