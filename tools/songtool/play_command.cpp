// songtool play [--bars A-B | --from-bar N] [--solo TRACK] [--mute TRACK] SONG:
// plays a song in real time through the same player as the embedded song
// (clock, Escape to quit), after checking it. With a selection, the stretch
// is rendered first exactly as songtool render writes it, then played from
// memory; from a bar (a fresh start) it is rendered as it plays. --watch
// rebuilds it whenever its files change and goes on where it was
// (SongWatch); --loop plays the range again and again, each time a fresh
// start.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/player.h"
#include "app/real_time_playback.h"
#include "app/render_threads.h"
#include "engine/export_stream.h"
#include "engine/song.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/selection.h"
#include "tools/songtool/song_input.h"
#include "tools/songtool/song_render.h"
#include "tools/songtool/song_watch.h"

namespace {

constexpr const char* kInstead = "songtool render SONG [OUT.wav] writes it to a WAV file instead.";

// How often --watch looks at the files.
constexpr auto kWatchInterval = std::chrono::milliseconds(100);
// Auditioning plays through a quarter-second ring instead of the player's
// second: what is rendered is heard that much sooner, a fresh start and a
// rebuilt song included.
constexpr int32_t kAuditionRingMilliseconds = 250;

// play --watch and --loop: until Escape, the range plays (again and again
// with --loop), rebuilt whenever a file it was built from changes (--watch).
int Watch(const std::string& path, const Selection& selection, bool watch, bool loop) {
    auto song = std::make_shared<SongWatch>();
    if (!song->Start(path, selection, loop)) return kExitBadInput;
    song->aheadSamples = song->FirstSampleRate() * kAuditionRingMilliseconds / 1000;
    if (loop) {
        std::fprintf(stderr,
                     "looping: each time around is a fresh start at the range's first sample, as --from-bar "
                     "starts (not the stretch of the whole song that play --bars renders)\n");
    }
    if (watch) {
        std::fprintf(stderr, "watching %s and the files it is built from; Escape stops\n", path.c_str());
    }
    std::atomic<bool> stop = false;
    // The watch thread rebuilds (--watch) and loads the song for the next
    // time around the loop, so that the render thread only renders.
    std::thread watcher([song, &stop, watch] {
        while (!stop.load()) {
            if (watch) song->Poll();
            song->Prepare();
            std::this_thread::sleep_for(kWatchInterval);
        }
    });
    PlaybackFeed feed;
    feed.ringMilliseconds = kAuditionRingMilliseconds;
    feed.seconds = 1e9;  // until Escape
    feed.sampleRate = song->FirstSampleRate();
    feed.render = [song](int16_t* out, int32_t count) { song->Fill(out, count); };
    const int code = PlayInRealTime(song->FirstBytes().data(), "songtool", kInstead, &feed);
    stop.store(true);
    if (watcher.joinable()) watcher.join();
    return code;
}

// Reads the arguments: the choices, --watch, --loop and the song; kExitOk,
// or the code to exit with.
int ParseOptions(const std::vector<std::string>& args, Selection* selection, std::string* songPath, bool* watch,
                 bool* loop) {
    for (size_t i = 0; i < args.size();) {
        const int taken = selection->Take(args, &i);
        if (taken < 0) return taken;
        if (taken > 0) continue;
        if (args[i] == "--watch" || args[i] == "--loop") {
            *(args[i] == "--watch" ? watch : loop) = true;
            ++i;
            continue;
        }
        if (!songPath->empty() || (args[i].size() > 1 && args[i][0] == '-')) return kExitShowUsage;
        *songPath = args[i++];
    }
    return songPath->empty() ? kExitShowUsage : kExitOk;
}

// A fresh start, rendered as it plays: the first sound comes as soon as the
// output asks for it, however far into the song the start lies.
int PlayAsRendered(const SongInput& file, Song* song, Selection selection) {
    auto stream = std::make_shared<ExportStream>(*song);
    if (!selection.Apply(file, stream.get())) return kExitBadInput;
    std::fprintf(stderr, "playing %s\n", selection.Describe(file.trackNames, song->SampleRate()).c_str());
    song->UseThreads(RenderThreads::Cores());
    PlaybackFeed feed;
    feed.ringMilliseconds = kAuditionRingMilliseconds;
    feed.seconds = double(stream->End()) / song->SampleRate();
    feed.sampleRate = song->SampleRate();
    feed.render = [stream](int16_t* out, int32_t count) { stream->Fill(out, count); };
    return PlayInRealTime(file.bytes.data(), "songtool", kInstead, &feed);
}

// The stretch chosen, rendered first exactly as songtool render writes it,
// then played from memory.
int PlayRenderedFirst(const SongInput& file, Song* song, Selection selection) {
    ExportStream stream(*song);
    if (!selection.Apply(file, &stream)) return kExitBadInput;
    std::fprintf(stderr, "rendering first: %s\n", selection.Describe(file.trackNames, song->SampleRate()).c_str());
    auto values = std::make_shared<std::vector<int16_t>>();
    SongRender render(&stream);
    SongRender::Request request = selection.RenderRequest();
    request.mixValues = values.get();
    std::string error;
    const bool rendered = render.Run(request, &error);
    if (render.barsDrawn > 0) std::fputs("\n", stderr);
    if (!rendered) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }

    PlaybackFeed feed;
    feed.ringMilliseconds = kAuditionRingMilliseconds;
    feed.seconds = double(stream.End() - request.first) / song->SampleRate();
    feed.sampleRate = song->SampleRate();
    auto position = std::make_shared<size_t>(0);
    feed.render = [values, position](int16_t* out, int32_t count) {
        const size_t n = std::min(size_t(count), values->size() - *position);
        std::memcpy(out, values->data() + *position, n * sizeof(int16_t));
        std::memset(out + n, 0, (size_t(count) - n) * sizeof(int16_t));
        *position += n;
    };
    return PlayInRealTime(file.bytes.data(), "songtool", kInstead, &feed);
}

}  // namespace

int PlayCommand(const std::vector<std::string>& args) {
    Selection selection;
    std::string songPath;
    bool watch = false;
    bool loop = false;
    if (const int code = ParseOptions(args, &selection, &songPath, &watch, &loop)) return code;
    if (watch || loop) return Watch(songPath, selection, watch, loop);
    SongInput file;
    if (const int code = file.Load(songPath)) return code;
    const bool whole = !selection.hasBars && selection.soloNames.empty() && selection.muteNames.empty();
    if (whole) return PlayInRealTime(file.bytes.data(), "songtool", kInstead);

    Song song(file.bytes.data());
    if (selection.fresh) return PlayAsRendered(file, &song, selection);
    return PlayRenderedFirst(file, &song, selection);
}
