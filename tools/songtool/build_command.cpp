// songtool build [--werror] SONG.txt [-o SONG.bin]: compiles a song source
// into song data. The same source always gives the same bytes; on any error
// nothing is written. Warnings (SongWarnings) go to stderr with their place;
// with --werror they are errors. The track and device names go into a side
// file beside the song (SongNames). With --c-array NAME it writes the song
// data as a C header instead (CArray), for a program that links the C
// library, and no names.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/c_array.h"
#include "tools/song_source/input_file.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_names.h"
#include "tools/song_source/song_parser.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/song_input.h"

namespace {

// What the command line asks for.
struct BuildOptions {
    std::string source;
    std::string output;     // by default the source's name with .bin (.h with --c-array)
    std::string arrayName;  // --c-array NAME: a C header defining NAME
    bool warningsAreErrors = false;
};

// Reads the arguments into *options: kExitOk, or the code to exit with.
int ParseOptions(const std::vector<std::string>& args, BuildOptions* options) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--werror") {
            options->warningsAreErrors = true;
        } else if (args[i] == "-o" && i + 1 < args.size() && options->output.empty()) {
            options->output = args[++i];
        } else if (args[i] == "--c-array" && i + 1 < args.size() && options->arrayName.empty()) {
            options->arrayName = args[++i];
            if (!CArray::IsName(options->arrayName)) {
                std::fprintf(stderr,
                             "songtool: --c-array takes a C name (letters, digits and _, not a digit first), not "
                             "\"%s\"\n",
                             options->arrayName.c_str());
                return kExitBadInput;
            }
        } else if (options->source.empty() && !args[i].empty() && args[i][0] != '-') {
            options->source = args[i];
        } else {
            return kExitShowUsage;
        }
    }
    if (options->source.empty()) return kExitShowUsage;
    if (options->output.empty()) {
        const char* extension = options->arrayName.empty() ? ".bin" : ".h";
        options->output = std::filesystem::path(options->source).replace_extension(extension).string();
    }
    return kExitOk;
}

// A build: the source parsed, the song data, what it said, the files read.
struct Built {
    SongSource parsed;
    std::vector<uint8_t> data;
    std::vector<SourceError> warnings;  // and notes
    std::vector<std::string> inputs;    // the source and every recording
};

// Reads, parses and compiles the source; kExitOk, or the code to exit with
// after saying why.
int Compile(const std::string& source, Built* built) {
    std::vector<uint8_t> text;
    std::string reason;
    if (const InputFile::Result read = InputFile::Read(source, &text, &reason, SongInput::maxMemory);
        read != InputFile::Result::Read) {
        std::fprintf(stderr, "songtool: %s: cannot read: %s\n", source.c_str(), reason.c_str());
        return InputFile::IsBadInput(read) ? kExitBadInput : kExitSystemFailure;
    }
    const std::string directory = std::filesystem::path(source).parent_path().string();
    SourceError error;
    std::vector<std::string>& inputs = built->inputs;
    inputs = {source};
    const SongCompiler::FileReader reader = [&inputs](const std::string& file, std::vector<uint8_t>* read,
                                                      std::string* why) {
        inputs.push_back(file);
        return SongCompiler::ReadFromDisk(file, read, why);
    };
    if (!SongParser::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &built->parsed,
                           &error) ||
        !SongCompiler::Compile(built->parsed, directory, reader, &built->data, &error, &built->warnings,
                               SongInput::maxMemory)) {
        std::fprintf(stderr, "%s\n", error.Text(source).c_str());
        return kExitBadInput;
    }
    return kExitOk;
}

// Prints the warnings and notes; with --werror, warnings stop the build.
int ReportWarnings(const std::string& source, const std::vector<SourceError>& warnings, bool warningsAreErrors) {
    size_t warningCount = 0;  // the rest are notes
    for (const SourceError& warning : warnings) {
        std::fprintf(stderr, "%s\n", warning.Text(source).c_str());
        if (warning.message.starts_with("warning:")) ++warningCount;
    }
    if (warningsAreErrors && warningCount > 0) {
        std::fprintf(stderr, "songtool: %s: %zu warning%s, taken as errors (--werror): nothing written\n",
                     source.c_str(), warningCount, warningCount == 1 ? "" : "s");
        return kExitBadInput;
    }
    return kExitOk;
}

// The files read beside the source (its recordings), as the names file at
// namesPath reaches them.
std::vector<std::string> Recordings(const std::vector<std::string>& inputs, const std::string& source,
                                    const std::string& namesPath) {
    std::vector<std::string> recordings;
    const std::filesystem::path folder = std::filesystem::absolute(namesPath).parent_path();
    for (const std::string& input : inputs) {
        if (input == source) continue;
        std::error_code error;
        const std::filesystem::path relative =
            std::filesystem::relative(std::filesystem::absolute(input), folder, error);
        const std::string path = (error || relative.empty() ? std::filesystem::absolute(input) : relative).string();
        if (std::find(recordings.begin(), recordings.end(), path) == recordings.end()) recordings.push_back(path);
    }
    return recordings;
}

// Writes the song data to output and its names beside it, unless either
// would replace a file to keep; kExitOk, or the code to exit with.
int WriteSong(const BuildOptions& options, const Built& built) {
    const std::string& source = options.source;
    const std::string& output = options.output;
    if (OutputFile::Same(source, output)) {
        std::fprintf(stderr, "songtool: %s: is the song source itself; not overwriting it\n", output.c_str());
        return kExitBadInput;
    }
    // The names the song data has no room for go beside it, replacing the
    // names file of an earlier build.
    const std::string namesPath = SongNames::PathFor(output);
    if (namesPath == output) {
        std::fprintf(stderr,
                     "songtool: %s: its names file would have the same name and replace the song; give the song "
                     "another extension, such as .bin\n",
                     output.c_str());
        return kExitBadInput;
    }
    SongNames songNames = SongNames::FromSource(built.parsed);
    songNames.recordings = Recordings(built.inputs, source, namesPath);
    const std::string names = songNames.Text(std::filesystem::path(output).filename().string());
    const std::span namesBytes(reinterpret_cast<const uint8_t*>(names.data()), names.size());
    for (const std::string& keep :
         {OutputFile::Keep(output, built.inputs, OutputFile::Kind::SongData),
          OutputFile::Same(source, namesPath) ? std::string()
                                              : OutputFile::Keep(namesPath, built.inputs, OutputFile::Kind::Names)}) {
        if (!keep.empty()) {
            std::fprintf(stderr, "songtool: %s\n", keep.c_str());
            return kExitBadInput;
        }
    }
    // The song and its names are put in place together, so that a failure
    // leaves neither beside the other's old version.
    std::vector<OutputFile::Piece> pieces = {{output, built.data}};
    if (!OutputFile::Same(source, namesPath)) {
        pieces.push_back({namesPath, namesBytes});
    } else {
        std::fprintf(stderr,
                     "songtool: %s: is the song source itself (or a link to it); the names are not written over "
                     "it: give the song another name (-o)\n",
                     namesPath.c_str());
    }
    std::string reason;
    if (!OutputFile::WriteTogether(pieces, &reason)) {
        std::fprintf(stderr, "songtool: %s\n", reason.c_str());
        return kExitSystemFailure;
    }
    return kExitOk;
}

// Writes the song data as a C header, unless it would replace a file to
// keep; kExitOk, or the code to exit with.
int WriteArray(const BuildOptions& options, const Built& built) {
    const std::string& output = options.output;
    if (OutputFile::Same(options.source, output)) {
        std::fprintf(stderr, "songtool: %s: is the song source itself; not overwriting it\n", output.c_str());
        return kExitBadInput;
    }
    if (const std::string keep = OutputFile::Keep(output, built.inputs, OutputFile::Kind::Other); !keep.empty()) {
        std::fprintf(stderr, "songtool: %s\n", keep.c_str());
        return kExitBadInput;
    }
    const std::string from = std::filesystem::path(options.source).filename().string();
    const std::string text = CArray::Header(options.arrayName, from, built.data);
    std::string reason;
    if (!OutputFile::Write(output, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, &reason)) {
        std::fprintf(stderr, "songtool: %s\n", reason.c_str());
        return kExitSystemFailure;
    }
    return kExitOk;
}

}  // namespace

int BuildCommand(const std::vector<std::string>& args) {
    BuildOptions options;
    if (const int code = ParseOptions(args, &options)) return code;
    Built built;
    if (const int code = Compile(options.source, &built)) return code;
    if (const int code = ReportWarnings(options.source, built.warnings, options.warningsAreErrors)) return code;
    return options.arrayName.empty() ? WriteSong(options, built) : WriteArray(options, built);
}
