/*
 * Reads a whole song file into memory in 64 KiB chunks, refusing anything past INT32_MAX bytes,
 * then runs SongCheck over the bytes. Load first resets path, bytes and check, so after a failed
 * Load no check from an earlier file remains.
 */
#include "tools/songtool/song_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/songtool/exit_code.h"

namespace {

// Song data holds int32 sizes and offsets; anything larger is not a song.
constexpr size_t kMaxFileBytes = INT32_MAX;

// Lets the unique_ptr close the file on every return path of Load.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int SongFile::Load(const std::string& songPath) {
    path = songPath;
    bytes.clear();
    check.reset();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        std::fprintf(stderr, "songtool: %s: cannot open: %s\n", path.c_str(), std::strerror(errno));
        return kExitSystemFailure;
    }
    uint8_t chunk[1 << 16];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        // Written as got > limit - size rather than size + got > limit so the test cannot
        // overflow. bytes.size() never exceeds the limit at this point.
        if (got > kMaxFileBytes - bytes.size()) {
            std::fprintf(stderr, "songtool: %s: larger than %zu bytes: not a song file\n", path.c_str(), kMaxFileBytes);
            return kExitBadInput;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read ends the loop both at end of file and on a read error. ferror tells the two
        // apart below.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get())) {
        std::fprintf(stderr, "songtool: %s: read failed: %s\n", path.c_str(), std::strerror(errno));
        return kExitSystemFailure;
    }
    check.emplace(bytes);
    if (!check->passed) {
        std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), check->error.c_str());
        return kExitBadInput;
    }
    return kExitOk;
}
