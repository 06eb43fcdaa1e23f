/*
 * Turns bytes into C source text. Values writes the decimal list, and Header wraps that list in an
 * include-guarded header with the array and its size. IsName checks whether a string can serve as
 * a C identifier for that array.
 */
#include "tools/c_array.h"

std::string CArray::Values(std::span<const uint8_t> bytes) {
    std::string text;
    // Allows up to three digits and a comma per byte, plus one newline per 24 bytes.
    text.reserve(bytes.size() * 4 + bytes.size() / 24 + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) text += '\n';
        text += std::to_string(bytes[i]);
        text += ',';
    }
    return text;
}

std::string CArray::Header(const std::string& name, const std::string& from, std::span<const uint8_t> bytes) {
    std::string guard;
    // Only ASCII lowercase letters are upper-cased, so the name song_1 gives the guard SONG_1_H.
    for (const char c : name) guard += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    guard += "_H";
    return "/* Song data from " + from + ", written by songtool build --c-array: pass " + name + " and " + name +
           "_size\n * to songplayer_load (songplayer.h). */\n#ifndef " + guard + "\n#define " + guard +
           "\n\n#include <stddef.h>\n\nstatic const unsigned char " + name + "[] = {" + Values(bytes) +
           "\n};\nstatic const size_t " + name + "_size = " + std::to_string(bytes.size()) + ";\n\n#endif\n";
}

bool CArray::IsName(const std::string& text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}
