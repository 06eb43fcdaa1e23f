// songtool render [OPTIONS] SONG [OUT.wav]: renders a song exactly as player
// -w renders the embedded song (same blocks, same bytes), with the progress
// bar, a summary and a table of every track's levels on stderr. --bars,
// --solo and --mute choose what is written (Selection); with --stems DIR it
// writes one WAV per track into DIR instead of the mix. --threads N renders
// on N threads, by default on every core: the output is the same.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/render_forecast.h"
#include "app/render_threads.h"
#include "engine/export_stream.h"
#include "engine/song.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/level_report.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/render_cost.h"
#include "tools/songtool/selection.h"
#include "tools/songtool/song_input.h"
#include "tools/songtool/song_render.h"
#include "tools/songtool/standard_output.h"

namespace {

// A render projected to take longer is stopped once its pace shows it.
constexpr double kDefaultMaxMinutes = 30.0;

// The longest --tail: reverbs and echoes die away well within it.
constexpr double kMaxTailSeconds = 60.0;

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

// A render whose estimate passes the time limit many times over is refused
// before its first block, which alone may take longer than the limit allows
// to overrun it; within that margin the pace, judged after every block,
// decides. share: the part of the song rendered.
bool EstimateWithinLimit(const SongInput& file, double maxMinutes, double share) {
    constexpr double kMargin = 10.0;  // the estimate is within 2x on the shapes measured
    if (maxMinutes <= 0.0) return true;
    const double estimated = RenderCost(file.bytes, *file.check).seconds * share;
    if (estimated <= kMargin * 60.0 * maxMinutes) return true;
    std::fprintf(stderr,
                 "songtool: %s: this render would take about %s by its estimate, far more than the %s allowed "
                 "(--max-minutes sets another limit)\n",
                 file.path.c_str(), RenderForecast::Duration(estimated).c_str(),
                 RenderForecast::Duration(60.0 * maxMinutes).c_str());
    return false;
}

// "03-lead.wav": the track's number, at least two digits, and its name.
std::vector<std::string> StemNames(const std::vector<std::string>& names) {
    const size_t digits = std::max<size_t>(2, std::to_string(names.size()).size());
    std::vector<std::string> files;
    for (size_t t = 0; t < names.size(); ++t) {
        std::string number = std::to_string(t);
        number.insert(0, digits - std::min(digits, number.size()), '0');
        files.push_back(number + "-" + names[t] + ".wav");
    }
    return files;
}

// What the command line asks for.
struct RenderOptions {
    Selection selection;
    std::string stems;               // --stems DIR; empty: the mix
    std::vector<std::string> paths;  // the song, and the output if given
    int32_t threads = RenderThreads::Cores();
    double maxMinutes = kDefaultMaxMinutes;
    double tailSeconds = 0.0;  // --tail: rendered on past the song's end
};

// --tail SECONDS: true with *seconds, or false after saying why.
bool ParseTail(const std::string& text, double* seconds) {
    char* end = nullptr;
    *seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(*seconds >= 0.0) || *seconds > kMaxTailSeconds) {
        std::fprintf(stderr,
                     "songtool: --tail takes the seconds to render on after the song's end, 0 to %.0f, such as "
                     "--tail 4; not \"%s\"\n",
                     kMaxTailSeconds, text.c_str());
        return false;
    }
    return true;
}

// With --tail, the stream goes on past the song's end; refused (said on
// stderr) when the stretch chosen ends before it.
bool AddTail(const RenderOptions& options, ExportStream* stream) {
    if (options.tailSeconds <= 0.0) return true;
    const Song& song = stream->Source();
    if (options.selection.end < ExportStream::SampleCount(song)) {
        std::fprintf(stderr,
                     "songtool: --tail renders on after the song's end, but bar %lld ends before it; choose bars "
                     "up to the last, or no --bars\n",
                     static_cast<long long>(options.selection.lastBar));
        return false;
    }
    stream->EndAfter(stream->End() + int32_t(std::lround(options.tailSeconds * song.SampleRate())));
    return true;
}

// --threads N: true with *threads, or false after saying why.
bool ParseThreads(const std::string& text, int32_t* threads) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > 64) {
        std::fprintf(stderr, "songtool: --threads takes a count from 1 to 64, not \"%s\"\n", text.c_str());
        return false;
    }
    *threads = int32_t(n);
    return true;
}

// --max-minutes M: true with *minutes, or false after saying why.
bool ParseMaxMinutes(const std::string& text, double* minutes) {
    char* end = nullptr;
    *minutes = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(*minutes > 0.0) || *minutes > 1e6) {
        std::fprintf(stderr, "songtool: --max-minutes takes a number of minutes, such as 90, not \"%s\"\n",
                     text.c_str());
        return false;
    }
    return true;
}

// Reads the arguments into *options: kExitOk, or the code to exit with.
int ParseOptions(const std::vector<std::string>& args, RenderOptions* options) {
    for (size_t i = 0; i < args.size();) {
        const int taken = options->selection.Take(args, &i);
        if (taken < 0) return taken;
        if (taken > 0) continue;
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--threads" && hasValue) {
            if (!ParseThreads(args[i + 1], &options->threads)) return kExitBadInput;
            i += 2;
        } else if (args[i] == "--tail" && hasValue) {
            if (!ParseTail(args[i + 1], &options->tailSeconds)) return kExitBadInput;
            i += 2;
        } else if (args[i] == "--max-minutes" && hasValue) {
            if (!ParseMaxMinutes(args[i + 1], &options->maxMinutes)) return kExitBadInput;
            i += 2;
        } else if (args[i] == "--stems" && hasValue && options->stems.empty() && !args[i + 1].empty()) {
            options->stems = args[i + 1];
            i += 2;
        } else if (options->paths.size() < 2 && !(args[i].size() > 1 && args[i][0] == '-')) {
            options->paths.push_back(args[i++]);
        } else {
            return kExitShowUsage;
        }
    }
    if (options->paths.empty() || (!options->stems.empty() && options->paths.size() > 1)) return kExitShowUsage;
    if (!options->stems.empty() && !options->selection.soloNames.empty()) {
        std::fprintf(stderr, "songtool: --solo does not go with --stems, which writes every track on its own\n");
        return kExitBadInput;
    }
    return kExitOk;
}

// The mix's path into *output (empty with --stems): the one given, "-" for
// standard output, or the song's name with .wav; refused if it is the song
// itself or a file to keep. kExitOk, or the code to exit with.
int ChooseOutput(const RenderOptions& options, const SongInput& file, std::string* output) {
    const std::vector<std::string>& paths = options.paths;
    *output = options.stems.empty() ? (paths.size() == 2 ? paths[1] : DefaultOutput(file.path)) : "";
    if (StandardOutput::Named(*output)) {
        std::string why;
        *output = StandardOutput::Path(&why);
        if (output->empty()) {
            std::fprintf(stderr, "songtool: %s\n", why.c_str());
            return kExitBadInput;
        }
    }
    if (options.stems.empty() && output->empty()) {
        std::fprintf(stderr, "songtool: the output file name is empty\n");
        return kExitBadInput;
    }
    if (!output->empty() && OutputFile::Same(file.path, *output)) {
        std::fprintf(stderr, "songtool: %s: is the song file itself; not overwriting it\n", output->c_str());
        return kExitBadInput;
    }
    if (const std::string keep = OutputFile::Keep(*output, file.inputs, OutputFile::Kind::Wav, file.builtFrom);
        !output->empty() && !keep.empty()) {
        std::fprintf(stderr, "songtool: %s\n", keep.c_str());
        return kExitBadInput;
    }
    return kExitOk;
}

// Makes the --stems folder (if any); kExitOk, or the code to exit with.
int MakeStemFolder(const std::string& stems) {
    if (stems.empty()) return kExitOk;
    std::error_code error;
    std::filesystem::create_directories(stems, error);
    if (!std::filesystem::is_directory(stems)) {
        std::fprintf(stderr, "songtool: %s: cannot make the folder: %s\n", stems.c_str(), error.message().c_str());
        return kExitSystemFailure;
    }
    return kExitOk;
}

// Refuses a stem that would replace a file to keep or write into a FIFO;
// kExitOk, or the code to exit with.
int CheckStems(const std::string& stems, const std::vector<std::string>& names, const SongInput& file) {
    for (const std::string& name : stems.empty() ? std::vector<std::string>() : names) {
        const std::string path = (std::filesystem::path(stems) / name).string();
        if (const std::string keep = OutputFile::Keep(path, file.inputs, OutputFile::Kind::Wav, file.builtFrom);
            !keep.empty()) {
            std::fprintf(stderr, "songtool: %s\n", keep.c_str());
            return kExitBadInput;
        }
        // A stem's name is the tool's choice: a FIFO standing there would
        // wait for a reader forever, so it is not written into.
        std::error_code error;
        if (std::filesystem::is_fifo(path, error)) {
            std::fprintf(stderr, "songtool: %s: is a FIFO, which waits for a reader; not writing a stem into it\n",
                         path.c_str());
            return kExitBadInput;
        }
    }
    return kExitOk;
}

// The summary on stderr after a render: what was written and chosen, the
// song's length, the time taken, clamping, and every track's levels.
void Report(const RenderOptions& options, const SongInput& file, const ExportStream& stream, const SongRender& render,
            const SongRender::Request& request, const std::string& output, double wallSeconds) {
    const Song& song = stream.Source();
    const int32_t sampleCount = ExportStream::SampleCount(song);
    const int32_t writtenSamples = stream.End() - request.first;
    const double songSeconds = double(sampleCount) / song.SampleRate();
    if (options.stems.empty()) {
        std::fprintf(stderr, "wrote \"%s\"\n", output.c_str());
    } else {
        std::fprintf(stderr, "wrote %d stems into \"%s\" (%s%s)\n", song.TrackCount(), options.stems.c_str(),
                     request.stemNames.front().c_str(),
                     song.TrackCount() == 1 ? "" : (" ... " + request.stemNames.back()).c_str());
    }
    const std::string chosen = options.selection.Describe(file.trackNames, song.SampleRate());
    if (!chosen.empty()) std::fprintf(stderr, "selection: %s\n", chosen.c_str());
    std::fprintf(stderr, "song length: %.3f s (%d samples at %d Hz)\n", songSeconds, sampleCount, song.SampleRate());
    if (options.tailSeconds > 0.0) {
        std::fprintf(stderr, "tail: %.3f s rendered on after the song's end, with no new notes\n",
                     double(stream.End() - request.first - (options.selection.end - options.selection.first)) /
                         song.SampleRate());
    }
    std::fprintf(stderr, "wall time: %.3f s\n", wallSeconds);
    if (wallSeconds > 0.0)
        std::fprintf(stderr, "speed: %.1fx real time\n", double(stream.End()) / song.SampleRate() / wallSeconds);
    std::fprintf(stderr, "clamped at the 16-bit rails: %lld of %lld values\n",
                 static_cast<long long>(render.mixMeter.clamped), 2LL * writtenSamples);
    LevelReport::Print(stderr, file.trackNames, render.meters);
}

}  // namespace

int RenderCommand(const std::vector<std::string>& args) {
    RenderOptions options;
    if (const int code = ParseOptions(args, &options)) return code;
    SongInput file;
    if (const int code = file.Load(options.paths[0])) return code;
    std::string output;
    if (const int code = ChooseOutput(options, file, &output)) return code;

    Song song(file.bytes.data());
    ExportStream stream(song);
    if (!options.selection.Apply(file, &stream) || !AddTail(options, &stream)) return kExitBadInput;
    // What is written must fit, not the whole song: an excerpt of a long one may.
    const int32_t excerpt = stream.End() - options.selection.RenderRequest().first;
    if (!FitsAWavFile(file.path, excerpt)) return kExitBadInput;
    const double share = double(excerpt) / double(std::max(ExportStream::SampleCount(song), 1));
    if (!EstimateWithinLimit(file, options.maxMinutes, share)) return kExitBadInput;
    RenderThreads::Start(song, options.threads, "songtool");
    if (const int code = MakeStemFolder(options.stems)) return code;

    SongRender render(&stream);
    render.maxSeconds = 60.0 * options.maxMinutes;
    SongRender::Request request = options.selection.RenderRequest();
    request.mixPath = output;
    request.stemDirectory = options.stems;
    request.stemNames = StemNames(file.trackNames);
    if (const int code = CheckStems(options.stems, request.stemNames, file)) return code;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool written = render.Run(request, &error);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (render.barsDrawn > 0) std::fputs("\n", stderr);  // ends the bar's line
    if (!written) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return render.refused ? kExitBadInput : kExitSystemFailure;
    }
    Report(options, file, stream, render, request, output, wallSeconds);
    return kExitOk;
}
