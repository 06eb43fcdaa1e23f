// songtool import FILE.mid [-o SONG.txt] [--map CH:CC=PARAMETER]...
// [--instrument fm|subtractive] [--rate HZ] [--presets DIR]: writes a song source from a
// Standard MIDI File (MidiImport), and says on stderr, once per kind, what
// the song cannot hold.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/song_source/device_preset.h"
#include "tools/song_source/input_file.h"
#include "tools/song_source/midi_file.h"
#include "tools/song_source/midi_import.h"
#include "tools/song_source/number_text.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/standard_output.h"

namespace {

struct ImportOptions {
    std::string input;
    std::string presets;  // the folder of presets, if any
    std::string output;   // by default the input's name with .txt; "-" standard output
    MidiImport::Options import;
};

// One option that takes a value; kExitOk, or the code to exit with.
int ParseValue(const std::string& name, const std::string& value, ImportOptions* options) {
    std::string error;
    if (name == "--map") {
        MidiMapping mapping;
        if (!MidiMapping::Parse(value, &mapping, &error)) {
            std::fprintf(stderr, "songtool: %s\n", error.c_str());
            return kExitBadInput;
        }
        options->import.mappings.push_back(mapping);
    } else if (name == "--presets") {
        options->presets = value;
    } else if (name == "--instrument") {
        if (value != "fm" && value != "subtractive") {
            std::fprintf(stderr, "songtool: --instrument takes fm or subtractive, found \"%s\"\n", value.c_str());
            return kExitBadInput;
        }
        options->import.instrument = value;
    } else {
        int64_t rate = 0;
        if (!NumberText::ParseInt(value, &rate) || rate < 8000 || rate > 192000) {
            std::fprintf(stderr, "songtool: --rate takes a sample rate of 8000..192000 Hz, found \"%s\"\n",
                         value.c_str());
            return kExitBadInput;
        }
        options->import.sampleRate = int32_t(rate);
    }
    return kExitOk;
}

int ParseOptions(const std::vector<std::string>& args, ImportOptions* options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const bool takesValue =
            args[i] == "--map" || args[i] == "--instrument" || args[i] == "--rate" || args[i] == "--presets";
        if (takesValue && i + 1 < args.size()) {
            if (const int code = ParseValue(args[i], args[i + 1], options)) return code;
            ++i;
        } else if (args[i] == "-o" && i + 1 < args.size() && options->output.empty()) {
            options->output = args[++i];
        } else if (options->input.empty() && !args[i].empty() && args[i][0] != '-') {
            options->input = args[i];
        } else {
            return kExitShowUsage;
        }
    }
    if (options->input.empty()) return kExitShowUsage;
    if (options->output.empty())
        options->output = std::filesystem::path(options->input).replace_extension(".txt").string();
    options->import.fileName = std::filesystem::path(options->input).filename().string();
    // Recordings are named from the source's folder (the current one for
    // standard output, as MidiImport::Options has it).
    const std::filesystem::path folder = std::filesystem::path(options->output).parent_path();
    if (!StandardOutput::Named(options->output) && !folder.empty()) options->import.sourceFolder = folder.string();
    return kExitOk;
}

// The presets of the folder given, if one was; kExitOk, or the code to exit
// with.
int ReadPresets(ImportOptions* options) {
    if (options->presets.empty()) return kExitOk;
    std::vector<std::string> reports;
    std::string error;
    if (!DevicePreset::ReadFolder(options->presets, &options->import.presets, &reports, &error)) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }
    for (const std::string& report : reports) std::fprintf(stderr, "songtool: %s\n", report.c_str());
    if (options->import.presets.empty()) {
        std::fprintf(stderr, "songtool: %s holds no preset of the song player's plugins\n", options->presets.c_str());
        return kExitBadInput;
    }
    return kExitOk;
}

// Writes the source to output (or standard output); kExitOk, or the code
// to exit with.
int WriteSource(const ImportOptions& options, const std::string& text) {
    if (StandardOutput::Named(options.output)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitSystemFailure;
    }
    const std::string keep = OutputFile::Keep(options.output, {options.input}, OutputFile::Kind::Source);
    if (!keep.empty()) {
        std::fprintf(stderr, "songtool: %s\n", keep.c_str());
        return kExitBadInput;
    }
    std::string error;
    if (!OutputFile::Write(options.output, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           &error)) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }
    std::fprintf(stderr, "wrote \"%s\"\n", options.output.c_str());
    return kExitOk;
}

}  // namespace

int ImportCommand(const std::vector<std::string>& args) {
    ImportOptions options;
    if (const int code = ParseOptions(args, &options)) return code;
    if (const int code = ReadPresets(&options)) return code;
    std::vector<uint8_t> bytes;
    std::string error;
    const InputFile::Result read = InputFile::Read(options.input, &bytes, &error);
    if (read != InputFile::Result::Read) {
        std::fprintf(stderr, "songtool: %s: %s\n", options.input.c_str(), error.c_str());
        return InputFile::IsBadInput(read) ? kExitBadInput : kExitSystemFailure;
    }
    MidiFile file;
    std::string text;
    std::vector<std::string> reports;
    if (!MidiFile::Read(bytes, &file, &error) || !MidiImport::Import(file, options.import, &text, &reports, &error)) {
        std::fprintf(stderr, "songtool: %s: %s\n", options.input.c_str(), error.c_str());
        return kExitBadInput;
    }
    for (const std::string& report : reports) {
        std::fprintf(stderr, "%s: not in the song: %s\n", options.input.c_str(), report.c_str());
    }
    return WriteSource(options, text);
}
