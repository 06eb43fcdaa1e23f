#include "tools/song_source/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

#ifdef _WIN32
// Windows opens in text mode unless told otherwise, and has no FIFOs to wait on.
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
// Non-blocking, so that opening a FIFO does not wait for a writer.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

}  // namespace

InputFile::Result InputFile::Read(const std::string& path, std::vector<uint8_t>* bytes, std::string* error,
                                  int64_t maxBytes) {
    bytes->clear();
    const Descriptor file(open(path.c_str(), kOpenFlags));
    if (file.fd < 0) {
        *error = std::strerror(errno);
        return Result::CannotOpen;
    }
    struct stat status {};
    if (fstat(file.fd, &status) != 0) {
        *error = std::strerror(errno);
        return Result::ReadFailed;
    }
    if (S_ISDIR(status.st_mode)) {
        *error = "is a folder, not a file";
        return Result::NotAFile;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = "is not a regular file (a FIFO, a device or a socket): only files are read";
        return Result::NotAFile;
    }
    if (maxBytes < kMaxBytes && status.st_size > maxBytes) {
        *error = std::to_string(status.st_size) + " bytes, more than the " + std::to_string(maxBytes >> 20) +
                 " MB of memory allowed (--max-memory sets another limit)";
        return Result::TooLarge;
    }
    if (status.st_size > kMaxBytes) {
        *error = std::to_string(status.st_size) + " bytes, larger than any song or recording (" +
                 std::to_string(kMaxBytes >> 20) + " MB at most)";
        return Result::TooLarge;
    }
    return ReadOpen(file.fd, int64_t(status.st_size), bytes, error);
}

// Reads the open regular file fd, which says it holds stated bytes, into
// *bytes.
InputFile::Result InputFile::ReadOpen(int fd, int64_t stated, std::vector<uint8_t>* bytes, std::string* error) {
    // The size may change while we read (a file being saved): read what is
    // there, up to the limit. A file of the system's (/proc/self/pagemap)
    // says it is empty and holds terabytes: what passes the stated size by
    // kMaxGrowth is refused before it fills the memory.
    const int64_t most = std::min<int64_t>(kMaxBytes, stated + kMaxGrowth);
    bytes->resize(size_t(stated));
    size_t have = 0;
    uint8_t probe[65536];  // what comes past the stated size: the end, as a rule
    for (;;) {
        // Into the buffer while it has room, then into the probe: a buffer
        // grown at the end of the file would hold the file twice.
        const bool full = have == bytes->size();
        const ssize_t got = full ? read(fd, probe, sizeof probe) : read(fd, bytes->data() + have, bytes->size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = std::strerror(errno);
            bytes->clear();
            return Result::ReadFailed;
        }
        if (got == 0) break;
        if (full) {
            if (int64_t(have) + got > most) {
                *error = "grew past ";  // in steps: GCC 12 warns wrongly about "literal" + string (-Wrestrict)
                *error += int64_t(have) + got > kMaxBytes
                              ? std::to_string(kMaxBytes >> 20) + " MB while being read"
                              : "the " + std::to_string(stated) + " bytes it said it held by more than " +
                                    std::to_string(kMaxGrowth >> 20) + " MB while being read";
                bytes->clear();
                bytes->shrink_to_fit();
                return Result::TooLarge;
            }
            bytes->insert(bytes->end(), probe, probe + got);
        }
        have += size_t(got);
    }
    bytes->resize(have);
    return Result::Read;
}
