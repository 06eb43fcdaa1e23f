// songtool export-daw SONG [-o DIR]: writes a song for a sequencer (DawExport):
// its notes as a MIDI file and its devices as LV2 presets of their plugins.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/daw_export.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/output_file.h"
#include "tools/songtool/song_and_output.h"
#include "tools/songtool/song_input.h"

namespace {

// Why a file may not be written (OutputFile::Keep), for the first that may
// not; empty if all may.
std::string Refusal(const std::vector<DawExport::File>& files, const std::string& folder,
                    const std::vector<std::string>& inputs) {
    for (const DawExport::File& file : files) {
        const bool wav = file.path.ends_with(".wav");
        const std::string keep = OutputFile::Keep((std::filesystem::path(folder) / file.path).string(), inputs,
                                                  wav ? OutputFile::Kind::Recording : OutputFile::Kind::Other);
        if (!keep.empty()) return keep;
    }
    return "";
}

// Writes every file into folder, all or none; kExitOk, or the code to exit with.
int WriteAll(const std::vector<DawExport::File>& files, const std::string& folder) {
    std::vector<OutputFile::Piece> pieces;
    std::error_code fault;
    for (const DawExport::File& file : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / file.path;
        std::filesystem::create_directories(path.parent_path(), fault);
        if (fault) {
            std::fprintf(stderr, "songtool: %s: %s\n", path.parent_path().string().c_str(), fault.message().c_str());
            return kExitSystemFailure;
        }
        pieces.push_back({path.string(), file.bytes});
    }
    std::string error;
    if (!OutputFile::WriteTogether(pieces, &error)) {
        std::fprintf(stderr, "songtool: %s\n", error.c_str());
        return kExitSystemFailure;
    }
    return kExitOk;
}

// Presets in the bundle that this export did not write, which an import of
// the folder would read as well.
void ReportOthers(const std::vector<DawExport::File>& files, const std::string& bundle) {
    std::error_code fault;
    size_t others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(bundle, fault)) {
        const std::string name = entry.path().filename().string();
        bool written = false;
        for (const DawExport::File& file : files) written = written || file.path.ends_with("/" + name);
        others += !written && entry.path().extension() == ".ttl";
    }
    if (others) {
        std::fprintf(stderr,
                     "%s: %zu other preset files were there already and stay; songtool import --presets "
                     "reads them too\n",
                     bundle.c_str(), others);
    }
}

}  // namespace

int ExportDawCommand(const std::vector<std::string>& args) {
    SongAndOutput arguments;
    if (const int code = SongAndOutput::Parse(args, &arguments)) return code;
    const std::string& input = arguments.song;
    const std::string stem = std::filesystem::path(input).stem().string();
    const std::string folder = arguments.output.empty()
                                   ? (std::filesystem::path(input).parent_path() / (stem + "-daw")).string()
                                   : arguments.output;
    SongInput song;
    if (const int code = song.Load(input)) return code;
    SongModel decoded(0, 0, 0.0);
    if (const int code = song.Decode(&decoded)) return code;
    std::vector<std::string> reports;
    const std::vector<DawExport::File> files =
        DawExport::Export(decoded, song.trackNames, song.beatsPerBar, stem, &reports);
    for (const std::string& report : reports) {
        std::fprintf(stderr, "%s: not in the MIDI file or the presets: %s\n", input.c_str(), report.c_str());
    }
    if (const std::string keep = Refusal(files, folder, song.inputs); !keep.empty()) {
        std::fprintf(stderr, "songtool: %s\n", keep.c_str());
        return kExitBadInput;
    }
    if (const int code = WriteAll(files, folder)) return code;
    ReportOthers(files, (std::filesystem::path(folder) / (stem + ".lv2")).string());
    size_t presets = 0;
    for (const DawExport::File& file : files) presets += file.path.ends_with(".ttl");
    std::fprintf(stderr, "wrote \"%s\": %s.mid and %zu presets in %s.lv2\n", folder.c_str(), stem.c_str(), presets - 1,
                 stem.c_str());
    return kExitOk;
}
