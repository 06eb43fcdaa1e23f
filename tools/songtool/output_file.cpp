/*
 * Writes output files through ReplacingFile and decides whether an existing file may be replaced.
 * WriteTogether opens and fills one ReplacingFile per piece, finishes them all, and then places
 * them all while SignalsHeld is alive. Keep returns at once when the shared force flag is set.
 * Otherwise it compares the target with the inputs and recordings by filesystem identity. Then it
 * reads the existing file through Sniff and KindOf and refuses a file of a different kind. KindOf
 * tests WAV signatures first, then whether a zero byte is present, then a names-file parse, then a
 * tempo line.
 */
#include "tools/songtool/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include "app/replacing_file.h"
#include "tools/song_source/song_names.h"
#include "tools/songtool/signals_held.h"

namespace {

// Text files larger than this are neither names files nor song sources; for
// those only the first bytes are read.
constexpr std::uintmax_t kLargestText = std::uintmax_t(64) << 20;

// False when bytes is shorter than text.
bool StartsWith(std::span<const uint8_t> bytes, std::string_view text) {
    return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

// A song source states its tempo: some line's first word is "tempo".
bool HasTempoLine(std::string_view text) {
    // Walks the text line by line, skipping leading spaces, tabs and carriage returns. "tempo"
    // must end the line or be followed by a blank, so "tempo 120" counts but "tempos" does not.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos) {
            line.remove_prefix(first);
            if (line.starts_with("tempo") && (line.size() == 5 || line[5] == ' ' || line[5] == '\t')) return true;
        }
        // After the last line end equals text.size(), so start passes the end and the loop stops.
        start = end + 1;
    }
    return false;
}

}  // namespace

bool OutputFile::Write(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    // The single-file case is WriteTogether with one piece.
    const Piece piece{path, bytes};
    return WriteTogether(std::span(&piece, 1), error);
}

bool OutputFile::WriteTogether(std::span<const Piece> pieces, std::string* error) {
    std::vector<std::unique_ptr<ReplacingFile>> files;  // an unfinished one abandons what was written
    for (const Piece& piece : pieces) {
        files.push_back(std::make_unique<ReplacingFile>());
        ReplacingFile& file = *files.back();
        if (!file.Open(piece.path, error)) return false;
        if (std::fwrite(piece.bytes.data(), 1, piece.bytes.size(), file.Stream()) != piece.bytes.size()) {
            *error = piece.path + ": write failed: " + std::strerror(errno);
            return false;
        }
    }
    // Every file is finished before any is placed, so a failure in Finish leaves all targets
    // untouched.
    for (const auto& file : files) {
        if (!file->Finish(error)) return false;
    }
    const SignalsHeld placing;  // all in place, or none
    for (const auto& file : files) {
        if (!file->Place(error)) return false;
    }
    return true;
}

bool OutputFile::Same(const std::string& a, const std::string& b) {
    std::error_code error;
    // The error_code overload does not throw. A missing path or any error gives false.
    return std::filesystem::equivalent(a, b, error);
}

// Whether a little-endian RIFF WAV's format chunk, among the chunks in
// bytes, says one channel.
bool OutputFile::IsMono(std::span<const uint8_t> bytes) {
    if (!StartsWith(bytes, "RIFF")) return false;
    // Chunks begin at 12, after the 4-byte id, 4-byte size and 4-byte "WAVE" form. Each chunk has
    // an 8-byte header: its id and a little-endian size.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = uint32_t(bytes[at + 4]) | uint32_t(bytes[at + 5]) << 8 | uint32_t(bytes[at + 6]) << 16 |
                              uint32_t(bytes[at + 7]) << 24;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            // Bytes 2 and 3 of the fmt body (at + 10 and at + 11) hold the little-endian channel
            // count. A count of 1 means mono.
            return at + 12 <= bytes.size() && bytes[at + 10] == 1 && bytes[at + 11] == 0;
        }
        // Chunk bodies are padded to an even length. A size of 17 advances 8 + 17 + 1 = 26 bytes.
        at += 8 + size_t(size) + (size & 1);
    }
    return false;
}

OutputFile::Kind OutputFile::KindOf(std::span<const uint8_t> bytes) {
    // RIFF, its big-endian and 64-bit forms, and Wave64 (whose first GUID
    // begins with "riff").
    if ((StartsWith(bytes, "RIFF") || StartsWith(bytes, "RIFX") || StartsWith(bytes, "RF64") ||
         StartsWith(bytes, "BW64")) &&
        bytes.size() >= 12 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
        // IsMono reads only "RIFF" data, so RIFX, RF64 and BW64 files are always Wav.
        return IsMono(bytes) ? Kind::Recording : Kind::Wav;
    }
    if (StartsWith(bytes, "riff")) return Kind::Wav;
    // A single zero byte anywhere marks the bytes as binary.
    const bool text = std::find(bytes.begin(), bytes.end(), uint8_t(0)) == bytes.end();
    if (!text) {
        // Song data begins with its tempo, 1..999, as a little-endian int32.
        const bool songData = bytes.size() >= 20 && bytes[2] == 0 && bytes[3] == 0 && (bytes[0] != 0 || bytes[1] != 0);
        return songData ? Kind::SongData : Kind::Other;
    }
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    SongNames names;
    std::string error;
    // A names parse is tried before the tempo test, so text that parses as names is Names even if
    // it has a tempo line.
    if (SongNames::Parse(view, &names, &error)) return Kind::Names;
    return HasTempoLine(view) ? Kind::Source : Kind::Other;
}

bool OutputFile::Sniff(const std::string& path, Kind* kind) {
    std::error_code error;
    // Missing paths and anything other than a regular file return false, which lets any kind be
    // written there.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // An empty file also returns false.
    if (error || size == 0) return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    // Files up to kLargestText are read whole. Larger ones are judged from their first 4096 bytes.
    if (size <= kLargestText) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        *kind = KindOf(bytes);
        return true;
    }
    bytes.resize(4096);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // gcount trims the buffer to the bytes actually read, which can be fewer than 4096.
    bytes.resize(size_t(in.gcount()));
    // Only binary kinds are this large: a text prefix says nothing.
    const bool text = std::find(bytes.begin(), bytes.end(), uint8_t(0)) == bytes.end();
    *kind = text ? Kind::Other : KindOf(bytes);
    return true;
}

const char* OutputFile::Describe(Kind kind) {
    switch (kind) {
        case Kind::SongData: return "a song file";
        case Kind::Names: return "a names file";
        case Kind::Source: return "a song source";
        case Kind::Wav: return "a WAV file";
        case Kind::Recording: return "a recording (a mono WAV file, as a sampler plays)";
        case Kind::Other: break;
    }
    // Kind::Other, and any value outside the enum, ends here.
    return "something else";
}

std::string OutputFile::Keep(const std::string& path, const std::vector<std::string>& inputs, Kind kind,
                             const std::vector<std::string>& builtFrom) {
    // With --force every check is skipped, and the empty string means the file may be written.
    if (force) return "";
    for (const std::string& input : inputs) {
        // Paths are matched by filesystem identity, so two spellings of the same file are caught.
        if (Same(input, path)) {
            return path + ": the command reads this file; not replacing it (name another output, or add --force)";
        }
    }
    for (const std::string& recording : builtFrom) {
        if (Same(recording, path)) {
            return path +
                   ": the song was built from this recording; not replacing it (name another output, or add "
                   "--force)";
        }
    }
    Kind held = kind;
    // A path Sniff rejects (nothing there, not a regular file, or empty) may be written, as may a
    // file of the same kind.
    if (!Sniff(path, &held) || held == kind) return "";
    return path + ": holds " + Describe(held) + ", not " + Describe(kind) +
           "; not replacing it (name another output, or add --force)";
}
