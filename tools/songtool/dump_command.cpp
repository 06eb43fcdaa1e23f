// songtool dump SONG.bin [-o SONG.txt]: writes a song file as a song source
// that songtool build turns back into the same bytes, with the track and
// device names of the side file beside it (SongNames) if there is one.
// Sampler recordings go into GSM WAV files beside the output, named after
// it; a song with recordings needs -o.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/song_source/song_dumper.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/song_input.h"
#include "tools/songtool/standard_output.h"

namespace {

// Reads "SONG [-o SONG.txt]" into *input and *output; kExitOk, or the code
// to exit with.
int ParseOptions(const std::vector<std::string>& args, std::string* input, std::string* output) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && output->empty()) {
            *output = args[++i];
        } else if (input->empty() && !args[i].empty() && args[i][0] != '-') {
            *input = args[i];
        } else {
            return kExitShowUsage;
        }
    }
    return input->empty() ? kExitShowUsage : kExitOk;
}

// Refuses to write the source over the song, recordings without a source
// file to go beside, or over a file to keep; kExitOk, or the code to exit
// with.
int CheckTargets(const SongInput& file, const std::string& output, const std::filesystem::path& directory,
                 const std::vector<SongDumper::File>& samples) {
    const std::string& input = file.path;
    if (!output.empty() && OutputFile::Same(input, output)) {
        std::fprintf(stderr, "songtool: %s: is the song file itself; not overwriting it\n", output.c_str());
        return kExitBadInput;
    }
    // Recordings go beside the source; without one they would land in the
    // current folder, where nobody asked for them.
    if (output.empty() && !samples.empty()) {
        std::fprintf(stderr,
                     "songtool: %s: the song has sampler recordings, written as WAV files beside the source: "
                     "name the source with -o (songtool dump %s -o song.txt)\n",
                     input.c_str(), input.c_str());
        return kExitBadInput;
    }
    for (const SongDumper::File& sample : samples) {
        const std::string path = (directory / sample.name).string();
        const std::string keep = OutputFile::Keep(path, file.inputs, OutputFile::Kind::Recording, file.builtFrom);
        if (!keep.empty()) {
            std::fprintf(stderr, "songtool: %s\n", keep.c_str());
            return kExitBadInput;
        }
    }
    if (const std::string keep = OutputFile::Keep(output, file.inputs, OutputFile::Kind::Source);
        !output.empty() && !keep.empty()) {
        std::fprintf(stderr, "songtool: %s\n", keep.c_str());
        return kExitBadInput;
    }
    return kExitOk;
}

// Writes the recordings into directory and the source to output (empty:
// standard output), put in place together, so that a failure or a signal
// leaves every file as it was: a rebuild never mixes two versions of the
// song. kExitOk, or the code to exit with.
int WriteDump(const std::string& output, const std::filesystem::path& directory, const std::string& text,
              const std::vector<SongDumper::File>& samples) {
    std::vector<OutputFile::Piece> pieces;
    for (const SongDumper::File& sample : samples) pieces.push_back({(directory / sample.name).string(), sample.bytes});
    const std::span source(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!output.empty()) pieces.push_back({output, source});
    std::string error;
    if (!OutputFile::WriteTogether(pieces, &error)) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }
    for (const SongDumper::File& sample : samples) {
        std::fprintf(stderr, "wrote \"%s\"\n", (directory / sample.name).string().c_str());
    }
    if (output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitSystemFailure;
    }
    return kExitOk;
}

// A dump holds the song data about five times over at its peak: the data,
// its decoded copy (device blocks and recordings with it), the recordings
// written out and read back, and the song rebuilt from the text to compare
// (measured: 154 MB for 32 MB of stored values). Charged against the
// memory limit before any of it is spent; true if it fits, else false after
// saying so.
bool DumpFits(const SongInput& file) {
    constexpr int64_t kCopies = 5;
    const int64_t need = kCopies * int64_t(file.bytes.size());
    if (need <= SongInput::maxMemory) return true;
    std::fprintf(stderr,
                 "songtool: %s: dumping it needs about %lld MB, more than the %lld MB allowed (--max-memory sets "
                 "another limit)\n",
                 file.path.c_str(), static_cast<long long>((need + (1 << 20) - 1) >> 20),
                 static_cast<long long>(SongInput::maxMemory >> 20));
    return false;
}

}  // namespace

int DumpCommand(const std::vector<std::string>& args) {
    std::string input;
    std::string output;
    if (const int code = ParseOptions(args, &input, &output)) return code;
    if (StandardOutput::Named(output)) output.clear();  // where the source goes without -o
    SongInput file;
    if (const int code = file.Load(input)) return code;
    if (!DumpFits(file)) return kExitBadInput;

    const std::filesystem::path named = output.empty() ? std::filesystem::path(input) : std::filesystem::path(output);
    const std::filesystem::path directory = output.empty() ? std::filesystem::path() : named.parent_path();
    std::string text;
    std::vector<SongDumper::File> samples;
    std::string error;
    if (!SongDumper::Dump(file.bytes, named.stem().string(), &text, &samples, &error,
                          file.names ? &*file.names : nullptr)) {
        std::fprintf(stderr, "songtool: %s: %s\n", input.c_str(), error.c_str());
        return kExitSystemFailure;
    }
    if (const int code = CheckTargets(file, output, directory, samples)) return code;
    return WriteDump(output, directory, text, samples);
}
