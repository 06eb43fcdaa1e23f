#include "tools/songtool/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/replacing_file.h"

bool OutputFile::Write(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    ReplacingFile file;
    if (!file.Open(path, error)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) {
        *error = path + ": write failed: " + std::strerror(errno);
        return false;  // the file abandons what was written
    }
    return file.Commit(error);
}

bool OutputFile::Same(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

std::string OutputFile::Keep(const std::string& path, const std::vector<std::string>& inputs, bool named,
                             bool differs) {
    if (force) return "";
    for (const std::string& input : inputs) {
        if (Same(input, path)) {
            return path + ": the command reads this file; not replacing it (name another output, or add --force)";
        }
    }
    if (!named && differs) {
        return path + ": exists and holds something else; not replacing it (name it as the output to replace it, "
                      "or add --force)";
    }
    return "";
}

bool OutputFile::Differs(const std::string& path, std::span<const uint8_t> bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held.size() != bytes.size() || std::memcmp(held.data(), bytes.data(), bytes.size()) != 0;
}
