// songtool export-midi SONG [-o FILE.mid]: writes a song's notes as a
// format-1 MIDI file (MidiExport), for a sequencer to open.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "song_file/song_decoder.h"
#include "song_file/song_model.h"
#include "tools/song_source/midi_export.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/song_input.h"

int ExportMidiCommand(const std::vector<std::string>& args) {
    std::string input;
    std::string output;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && output.empty()) {
            output = args[++i];
        } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
            input = args[i];
        } else {
            return kExitShowUsage;
        }
    }
    if (input.empty()) return kExitShowUsage;
    if (output.empty()) output = std::filesystem::path(input).replace_extension(".mid").string();
    SongInput song;
    if (const int code = song.Load(input)) return code;
    SongModel decoded(0, 0, 0.0);
    std::string error;
    if (!SongDecoder::Decode(song.bytes, &decoded, &error)) {
        std::fprintf(stderr, "songtool: %s: %s\n", input.c_str(), error.c_str());
        return kExitBadInput;
    }
    std::vector<std::string> reports;
    const MidiFile file = MidiExport::Export(decoded, song.trackNames, song.beatsPerBar, &reports);
    for (const std::string& report : reports) {
        std::fprintf(stderr, "%s: not in the MIDI file: %s\n", input.c_str(), report.c_str());
    }
    if (const std::string keep = OutputFile::Keep(output, song.inputs, OutputFile::Kind::Other); !keep.empty()) {
        std::fprintf(stderr, "songtool: %s\n", keep.c_str());
        return kExitBadInput;
    }
    if (!OutputFile::Write(output, file.Bytes(), &error)) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }
    std::fprintf(stderr, "wrote \"%s\" (%zu tracks with notes)\n", output.c_str(), file.tracks.size());
    return kExitOk;
}
