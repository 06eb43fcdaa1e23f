#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Whole files written by songtool build and dump: a file appears complete or
// not at all (written beside its place, then renamed over it). And the rule
// every command follows before it replaces a file, so that nothing the user
// had is lost by surprise, while a command's own output is replaced every
// time it runs (as a compiler replaces its a.out):
// - a file the command reads from (the song, a recording or names file it
//   was built with) is never replaced, nor a recording that the song's
//   source named (its names file says which);
// - a file of another kind than the one written (a WAV file where a song
//   file goes, a song file or a source where a WAV goes) is kept.
// --force (OutputFile::force) lifts both.
class OutputFile {
public:
    // What a file holds, told by its content.
    // Recording: a mono WAV file, as a sampler plays (and dump writes);
    // a render is a stereo one.
    enum class Kind : int32_t { SongData, Names, Source, Wav, Recording, Other };

    // A file to write and what it holds.
    struct Piece {
        std::string path;
        std::span<const uint8_t> bytes;
    };

    // False with "path: reason" in *error; nothing is left behind.
    static bool Write(const std::string& path, std::span<const uint8_t> bytes, std::string* error);
    // Writes every file beside its place, and puts them in place only once
    // all are complete: a failure while writing any (a full disk) leaves
    // every target as it was.
    static bool WriteTogether(std::span<const Piece> pieces, std::string* error);
    // Whether both paths name one existing file.
    static bool Same(const std::string& a, const std::string& b);

    // Why path must be kept (a message that says how to proceed), or empty
    // if a file of this kind may be written there. inputs: the files the
    // command reads; builtFrom: the recordings the song was built from.
    static std::string Keep(const std::string& path, const std::vector<std::string>& inputs, Kind kind,
                            const std::vector<std::string>& builtFrom = {});
    static Kind KindOf(std::span<const uint8_t> bytes);
    // "a WAV file", "song data", ...
    static const char* Describe(Kind kind);

    static inline bool force = false;  // --force

private:
    // False if path takes any kind (an empty file, or anything that is not a
    // regular file: nothing, a device, a pipe); else true with what it holds
    // in *kind.
    static bool Sniff(const std::string& path, Kind* kind);
    static bool IsMono(std::span<const uint8_t> bytes);
};
