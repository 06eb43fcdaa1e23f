#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole input file (a song, a song source, a recording) into
// memory. What is not a regular file is refused before anything is read (a
// FIFO without a writer would wait for ever, a device may never end), and
// so is a file larger than any input can be.
class InputFile {
public:
    // Larger than any song the check passes (they must fit in its memory
    // limit) and than any recording a sampler takes.
    static constexpr int64_t kMaxBytes = int64_t(1) << 30;
    // How much more than its stated size a file may give while it is read.
    static constexpr int64_t kMaxGrowth = int64_t(16) << 20;

    enum class Result {
        Read,
        CannotOpen,  // missing, not permitted: a failure of the system
        NotAFile,    // a folder, FIFO, device or socket: bad input
        TooLarge,    // bad input
        ReadFailed,  // a failure of the system
    };

    // On anything but Read, *error says why (without the path). A file of
    // more than maxBytes (a memory limit: it is held whole) is TooLarge.
    static Result Read(const std::string& path, std::vector<uint8_t>* bytes, std::string* error,
                       int64_t maxBytes = kMaxBytes);

    // Whether a result is the input's fault rather than the system's.
    static bool IsBadInput(Result result) { return result == Result::NotAFile || result == Result::TooLarge; }

private:
    static Result ReadOpen(int fd, int64_t stated, std::vector<uint8_t>* bytes, std::string* error);
};
