// songtool export-midi SONG [-o FILE.mid]: writes a song's notes as a
// format-1 MIDI file (MidiExport), for a sequencer to open.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/midi_export.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/song_and_output.h"
#include "tools/songtool/song_input.h"

// Runs in order: arguments, load, decode, export, report, refuse, write. Any failure returns
// before anything is written.
int ExportMidiCommand(const std::vector<std::string>& args) {
    SongAndOutput arguments;
    if (const int code = SongAndOutput::Parse(args, &arguments)) return code;
    const std::string& input = arguments.song;
    // Without -o the output is the song's path with .mid, so "songs/a.bin" becomes "songs/a.mid".
    const std::string output =
        arguments.output.empty() ? std::filesystem::path(input).replace_extension(".mid").string() : arguments.output;
    SongInput song;
    if (const int code = song.Load(input)) return code;
    // Decode fills this model from the loaded song data.
    SongModel decoded(0, 0, 0.0);
    if (const int code = song.Decode(&decoded)) return code;
    std::string error;
    std::vector<std::string> reports;
    // Whatever the MIDI file cannot hold comes back in reports; these are printed as notices and
    // do not stop the export.
    const MidiFile file = MidiExport::Export(decoded, song.trackNames, song.beatsPerBar, &reports);
    for (const std::string& report : reports) {
        std::fprintf(stderr, "%s: not in the MIDI file: %s\n", input.c_str(), report.c_str());
    }
    // Refuses to replace a file that the song was read from; the message says why, and the exit is
    // bad input.
    if (const std::string keep = OutputFile::Keep(output, song.inputs, OutputFile::Kind::Other); !keep.empty()) {
        std::fprintf(stderr, "songtool: %s\n", keep.c_str());
        return kExitBadInput;
    }
    // file.Bytes() gives the encoded MIDI file that is written here.
    if (!OutputFile::Write(output, file.Bytes(), &error)) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }
    std::fprintf(stderr, "wrote \"%s\" (%zu tracks with notes)\n", output.c_str(), file.tracks.size());
    return kExitOk;
}
