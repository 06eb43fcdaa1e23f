#include "app/replacing_file.h"

#include <cstring>

// What the platforms' ReplacingFile (replacing_file_posix.cpp,
// replacing_file_windows.cpp) share.

bool ReplacingFile::ContentsDiffer(std::FILE* written, std::FILE* held) {
    bool differs = !written || !held;
    while (!differs) {
        char a[65536];
        char b[65536];
        const size_t got = std::fread(a, 1, sizeof a, written);
        differs = std::fread(b, 1, sizeof b, held) != got || std::memcmp(a, b, got) != 0;
        if (got < sizeof a) break;
    }
    if (written) std::fclose(written);
    if (held) std::fclose(held);
    return differs;
}

bool ReplacingFile::Fail(const std::string& what, int reason, std::string* message) {
    *message = path + ": " + what + ": " + std::strerror(reason);
    Abandon();
    return false;
}
