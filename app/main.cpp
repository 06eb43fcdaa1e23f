// The player: plays the embedded song in real time, or with -w [path]
// renders it into a WAV file ("out.wav" by default).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/real_time_playback.h"
#include "app/render_forecast.h"
#include "app/render_threads.h"
#include "app/wav_writer.h"
#include "data/song_data.h"
#include "engine/song.h"

namespace {

int ExportWav(const char* path) {
    Song song(kSongData);
    RenderThreads::Start(song, RenderThreads::Cores(), "player");  // same output, sooner
    std::printf("WAV writer activated.\n");
    std::printf("Rendering...\n");
    std::fflush(stdout);
    WavWriter writer(&song);
    // Given the forecast seconds, prints song.Length() over them as the speed: a Length() of 180
    // forecast at 60 seconds prints 3.0x.
    writer.announceLong = [&song](double seconds) {
        std::fprintf(stderr, "\nplayer: this export will take about %s (%.1fx real time)\n",
                     RenderForecast::Duration(seconds).c_str(), song.Length() / seconds);
    };
    std::string error;
    if (!writer.Write(path, &error)) {
        // Ends the progress line and flushes stdout so that it appears before the error on stderr.
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "player: %s\n", error.c_str());
        return 1;
    }
    std::printf("\n\nWAV file written to \"%s\". Enjoy.\n", path);
    return 0;
}

int Run(int argc, char** argv) {
    // -w counts only as the first argument; a third argument names the file, and later ones are
    // ignored.
    if (argc >= 2 && std::strcmp(argv[1], "-w") == 0) {
        const char* path = argc >= 3 ? argv[2] : "out.wav";
        // An empty name given explicitly exits with 2, kept apart from the 1 of a failed export.
        if (path[0] == '\0') {
            std::fprintf(stderr, "player: -w needs a file name, not an empty one (or nothing, for out.wav)\n");
            return 2;
        }
        return ExportWav(path);
    }
    return PlayInRealTime(kSongData, "player", "player -w [path] writes the song to a WAV file instead.");
}

}  // namespace

int main(int argc, char** argv) {
    // Only std::bad_alloc is caught here; any other exception leaves main uncaught.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Unwinding has removed any half-written WAV file.
        std::fflush(stdout);
        std::fprintf(stderr, "player: out of memory: the song needs more than this system allows\n");
        return 1;
    }
}
