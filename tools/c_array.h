#pragma once

#include <cstdint>
#include <span>
#include <string>

// Song data as source text of an array of bytes, for a compiler to build
// into a program: the player's embedded song (embed_file) and the headers
// that songtool build --c-array writes for the C library's users.
class CArray {
public:
    // The bytes as decimal values, 24 to a line: each line begins with a
    // newline, each value ends with a comma.
    static std::string Values(std::span<const uint8_t> bytes);
    // A C header defining `static const unsigned char NAME[]` with the bytes
    // and `static const size_t NAME_size`; `from` says where they came from.
    static std::string Header(const std::string& name, const std::string& from, std::span<const uint8_t> bytes);
    // Whether text is a C identifier: letters, digits and _, not a digit
    // first.
    static bool IsName(const std::string& text);
};
