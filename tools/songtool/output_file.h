#pragma once

#include <cstdint>
#include <span>
#include <string>

// Whole files written by songtool build and dump: a file appears complete or
// not at all (written beside its place, then renamed over it).
class OutputFile {
public:
    // False with "path: reason" in *error; nothing is left behind.
    static bool Write(const std::string& path, std::span<const uint8_t> bytes, std::string* error);
    // Whether both paths name one existing file.
    static bool Same(const std::string& a, const std::string& b);
};
