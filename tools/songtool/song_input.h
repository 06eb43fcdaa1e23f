#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "song_file/song_check.h"
#include "song_file/song_model.h"
#include "tools/song_source/song_names.h"

// A song read into memory and validated: what every command that takes a
// song starts with. The file is either song data or a song source, told
// apart by its first bytes (song data starts with the tempo and the sample
// rate as 32-bit little-endian numbers, so a zero byte comes among its
// first eight; a source is text, without one). A source is built in memory as songtool build would.
// Song data takes its names from the side file songtool build writes
// beside it (song.bin -> song.names) when that fits the song. Song(bytes.data())
// is safe once Load returned 0.
class SongInput {
public:
    // Reads, builds if need be, and checks path. On failure says why on
    // stderr ("songtool: path: ..." or "path:line:column: ...") and returns
    // the exit code: kExitSystemFailure if a file could not be read,
    // kExitBadInput if its content is broken.
    int Load(const std::string& path);
    // The loaded song record for record, or the exit code after saying why
    // on stderr.
    int Decode(SongModel* model) const;

    // The name songtool dump gives track t of trackCount: "track0", ...,
    // and "master" for the last.
    static std::string DerivedName(int32_t t, int32_t trackCount);

    // What a song may need, at most (songtool --max-memory).
    static inline int64_t maxMemory = SongCheck::kDefaultMaxMemory;

    std::string path;
    std::vector<std::string> inputs;      // every file read: the song, its recordings, its names
    std::vector<std::string> builtFrom;   // the recordings a song file was built from, as its names file says
    std::vector<uint8_t> bytes;           // song data
    std::optional<SongCheck> check;       // set once the data was read
    bool fromSource = false;              // whether bytes were built from a source
    int32_t beatsPerBar = 4;              // the source's, or 4 for song data
    std::vector<std::string> trackNames;  // the source's, the side file's, or derived ones
    std::optional<SongNames> names;       // the source's or the side file's, if any

private:
    int BuildSource(const std::vector<uint8_t>& text);
    void ReadNames();
    // Takes the recordings a names file at namesPath lists into builtFrom.
    void RecordingsBuiltFrom(const std::string& namesPath, const SongNames& read);
};
