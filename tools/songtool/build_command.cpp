// songtool build [--werror] SONG.txt [-o SONG.bin]: compiles a song source
// into song data. The same source always gives the same bytes; on any error
// nothing is written. Warnings (SongWarnings) go to stderr with their place;
// with --werror they are errors. The track and device names go into a side
// file beside the song (SongNames).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/song_source/input_file.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_names.h"
#include "tools/song_source/song_parser.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/song_file.h"

int BuildCommand(const std::vector<std::string>& args) {
    std::string source;
    std::string output;
    bool warningsAreErrors = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--werror") {
            warningsAreErrors = true;
        } else if (args[i] == "-o" && i + 1 < args.size() && output.empty()) {
            output = args[++i];
        } else if (source.empty() && !args[i].empty() && args[i][0] != '-') {
            source = args[i];
        } else {
            return kExitShowUsage;
        }
    }
    if (source.empty()) return kExitShowUsage;
    if (output.empty()) output = std::filesystem::path(source).replace_extension(".bin").string();

    std::vector<uint8_t> text;
    std::string reason;
    if (const InputFile::Result read = InputFile::Read(source, &text, &reason); read != InputFile::Result::Read) {
        std::fprintf(stderr, "songtool: %s: cannot read: %s\n", source.c_str(), reason.c_str());
        return InputFile::IsBadInput(read) ? kExitBadInput : kExitSystemFailure;
    }
    const std::string directory = std::filesystem::path(source).parent_path().string();
    std::vector<uint8_t> data;
    SourceError error;
    std::vector<SourceError> warnings;
    SongSource parsed;
    std::vector<std::string> inputs = {source};
    const SongCompiler::FileReader reader = [&inputs](const std::string& file, std::vector<uint8_t>* read,
                                                      std::string* why) {
        inputs.push_back(file);
        return SongCompiler::ReadFromDisk(file, read, why);
    };
    if (!SongParser::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &parsed,
                           &error) ||
        !SongCompiler::Compile(parsed, directory, reader, &data, &error, &warnings,
                               SongFile::maxMemory)) {
        std::fprintf(stderr, "%s\n", error.Text(source).c_str());
        return kExitBadInput;
    }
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
    const std::string names =
        SongNames::FromSource(parsed).Text(std::filesystem::path(output).filename().string());
    const std::span namesBytes(reinterpret_cast<const uint8_t*>(names.data()), names.size());
    for (const std::string& keep :
         {OutputFile::Keep(output, inputs, OutputFile::Kind::SongData),
          OutputFile::Same(source, namesPath) ? std::string()
                                              : OutputFile::Keep(namesPath, inputs, OutputFile::Kind::Names)}) {
        if (!keep.empty()) {
            std::fprintf(stderr, "songtool: %s\n", keep.c_str());
            return kExitBadInput;
        }
    }
    // The song and its names are put in place together, so that a failure
    // leaves neither beside the other's old version.
    std::vector<OutputFile::Piece> pieces = {{output, data}};
    if (!OutputFile::Same(source, namesPath)) pieces.push_back({namesPath, namesBytes});
    if (!OutputFile::WriteTogether(pieces, &reason)) {
        std::fprintf(stderr, "songtool: %s\n", reason.c_str());
        return kExitSystemFailure;
    }
    return kExitOk;
}
