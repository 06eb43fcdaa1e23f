// MIDI files as songtool import reads them: any file is refused with a
// reason, or becomes a source that builds into a song that passes the
// check; and a file that reads, written again, reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "tools/song_source/midi_file.h"
#include "tools/song_source/midi_import.h"

namespace {

bool SameEvents(const MidiFile& a, const MidiFile& b) {
    if (a.tracks.size() != b.tracks.size()) return false;
    for (size_t t = 0; t < a.tracks.size(); ++t) {
        const auto& x = a.tracks[t].events;
        const auto& y = b.tracks[t].events;
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (x[i].tick != y[i].tick || x[i].status != y[i].status || x[i].data1 != y[i].data1 ||
                x[i].data2 != y[i].data2) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiFile file;
    std::string error;
    if (!MidiFile::Read(std::span(data, size), &file, &error)) {
        if (error.rfind("byte ", 0) != 0) fuzz::Broken("a refusal that names no byte: " + error);
        return 0;
    }
    {  // Bytes writes format 1 with a conductor track first
        MidiFile again;
        if (!MidiFile::Read(file.Bytes(), &again, &error)) fuzz::Broken("a file written does not read: " + error);
        again.tracks.erase(again.tracks.begin());
        if (!SameEvents(file, again)) fuzz::Broken("a file written reads back other events");
    }
    MidiImport::Options options;
    MidiMapping mapping;
    MidiMapping::Parse("1:74=cutoff", &mapping, &error);
    options.mappings = {mapping};
    MidiMapping::Parse("2:bend=pitchOffset", &mapping, &error);
    options.mappings.push_back(mapping);
    std::string source;
    std::vector<std::string> reports;
    if (!MidiImport::Import(file, options, &source, &reports, &error)) return 0;
    std::vector<uint8_t> song;
    SourceError buildError;
    auto noFiles = [](const std::string&, std::vector<uint8_t>*, std::string*) { return false; };
    if (!SongCompiler::Build(source, "", noFiles, &song, &buildError)) {
        fuzz::Broken("an imported source does not build: " + buildError.Text("import.txt"));
    }
    return 0;
}
