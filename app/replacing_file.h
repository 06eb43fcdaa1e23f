#pragma once

#include <cstdio>
#include <string>

// An output file that appears complete or not at all. It is written to a
// temporary file beside its target and renamed over the target by Commit, so
// an interrupted or failed write leaves the file the user had untouched.
//
// - A symbolic link is followed: the file it names is the one replaced, and
//   the link stays.
// - A target that exists and is not a regular file (a device such as
//   /dev/null, a FIFO) is written through, never replaced or removed.
// - If SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the program while the file is
//   open, the temporary file is removed before the signal takes its course.
//   SIGXFSZ is ignored meanwhile: a write past the file size limit fails
//   (EFBIG, "File too large") as a write to a full disk does.
//
// On Windows (replacing_file_windows.cpp) the file is flushed to the disk
// and moved over the target with MoveFileExW; a link is replaced, not
// followed; and Ctrl-C, Ctrl-Break or closing the console removes the
// temporary file before the process ends.
//
// Open, Commit and the destructor belong to one thread.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();  // an uncommitted file is abandoned
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Starts writing; false with "path: reason" in *error.
    bool Open(const std::string& path, std::string* error);
    // Where to write, between Open and Commit.
    std::FILE* Stream() const { return file; }
    // Finishes: flushes, closes and puts the file in place. False with
    // "path: reason" in *error, the target then left as it was.
    bool Commit(std::string* error) { return Finish(error) && Place(error); }
    // Commit in two steps, so that several files can all be completed
    // before any is put in place: Finish flushes and closes the file, Place
    // renames it over the target.
    bool Finish(std::string* error);
    bool Place(std::string* error);
    // Gives up: removes the temporary file; the target stays as it was.
    void Abandon();

    // At most this many files may be open at once (the temporary names are
    // kept where a signal handler can reach them without allocating).
    static constexpr int kMaxOpen = 4096;

private:
    bool Fail(const std::string& what, int error, std::string* message);

    std::string path;       // as the caller named it, for messages
    std::string target;     // the file replaced: path with links followed
    std::string temporary;  // empty when writing through
    std::FILE* file = nullptr;
    int slot = -1;  // where the temporary name is registered for the signal handler
};
