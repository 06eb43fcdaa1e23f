// songtool render SONG.bin [OUT.wav]: renders a song file exactly as player -w
// renders the embedded song (same blocks, same bytes), with the progress bar
// and a summary on stderr. With --stems DIR it writes one WAV per track into
// DIR instead (StemWriter). --threads N (first) renders on N threads, by
// default on every core: the output is the same.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/wav_writer.h"
#include "engine/song.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/song_file.h"
#include "tools/songtool/stem_writer.h"

namespace {

// The RIFF size field (data size + 36) is unsigned 32-bit.
constexpr int64_t kMaxWavSamples = (int64_t(UINT32_MAX) - 36) / 4;

// The song file's name with ".wav" in place of its extension.
std::string DefaultOutput(const std::string& songPath) {
    return std::filesystem::path(songPath).replace_extension(".wav").string();
}

// A WAV file's sizes are 32-bit: says so when the song is longer.
bool FitsAWavFile(const std::string& songPath, int32_t sampleCount) {
    if (sampleCount <= kMaxWavSamples) return true;
    std::fprintf(stderr, "songtool: %s: %d samples do not fit in a WAV file (at most %lld)\n", songPath.c_str(),
                 sampleCount, static_cast<long long>(kMaxWavSamples));
    return false;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

static int StemsCommand(const std::string& songPath, const std::string& directory);

int RenderCommand(const std::vector<std::string>& allArgs) {
    int32_t threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> args = allArgs;
    if (args.size() >= 2 && args[0] == "--threads") {
        char* end = nullptr;
        const long n = std::strtol(args[1].c_str(), &end, 10);
        if (args[1].empty() || *end != '\0' || n < 1 || n > 64) {
            std::fprintf(stderr, "songtool: --threads takes a count from 1 to 64, not \"%s\"\n", args[1].c_str());
            return kExitBadInput;
        }
        threads = int32_t(n);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 3 && args[0] == "--stems") return StemsCommand(args[2], args[1]);
    if (args.empty() || args.size() > 2) return kExitShowUsage;
    SongFile file;
    if (const int code = file.Load(args[0])) return code;
    const std::string output = args.size() == 2 ? args[1] : DefaultOutput(file.path);
    if (output.empty()) {
        std::fprintf(stderr, "songtool: the output file name is empty\n");
        return kExitBadInput;
    }
    if (SameFile(file.path, output)) {
        std::fprintf(stderr, "songtool: %s: is the song file itself; not overwriting it\n", output.c_str());
        return kExitBadInput;
    }

    Song song(file.bytes.data());
    song.UseThreads(threads);
    const int32_t sampleCount = WavWriter::SampleCount(song);
    if (!FitsAWavFile(file.path, sampleCount)) return kExitBadInput;
    WavWriter writer(&song);
    writer.progress = stderr;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool written = writer.Write(output, &error);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (writer.barsDrawn > 0) std::fputs("\n", stderr);  // ends the bar's line
    if (!written) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }

    const double songSeconds = double(sampleCount) / song.sampleRate;
    std::fprintf(stderr, "wrote \"%s\"\n", output.c_str());
    std::fprintf(stderr, "song length: %.3f s (%d samples at %d Hz)\n", songSeconds, sampleCount, song.sampleRate);
    std::fprintf(stderr, "wall time: %.3f s\n", wallSeconds);
    if (wallSeconds > 0.0) std::fprintf(stderr, "speed: %.1fx real time\n", songSeconds / wallSeconds);
    std::fprintf(stderr, "clamped at the 16-bit rails: %lld of %lld values\n",
                 static_cast<long long>(song.clampedCount), 2LL * sampleCount);
    return kExitOk;
}

static int StemsCommand(const std::string& songPath, const std::string& directory) {
    SongFile file;
    if (const int code = file.Load(songPath)) return code;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (!std::filesystem::is_directory(directory)) {
        std::fprintf(stderr, "songtool: %s: cannot make the folder: %s\n", directory.c_str(), error.message().c_str());
        return kExitSystemFailure;
    }
    Song song(file.bytes.data());
    const int32_t sampleCount = WavWriter::SampleCount(song);
    if (!FitsAWavFile(file.path, sampleCount)) return kExitBadInput;
    StemWriter writer(&song);
    std::string reason;
    const bool written = writer.Write(directory, &reason);
    if (writer.barsDrawn > 0) std::fputs("\n", stderr);
    if (!written) {
        std::fprintf(stderr, "songtool: %s\n", reason.c_str());
        return kExitSystemFailure;
    }
    std::fprintf(stderr, "wrote %d stems into \"%s\" (%s)\n", song.trackCount, directory.c_str(),
                 song.trackCount == 1 ? "master.wav" : "track0.wav ... master.wav");
    return kExitOk;
}
