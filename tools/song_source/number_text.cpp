/*
 * Converts numbers to and from text with the standard charconv routines, free of locales. Floating
 * parses first screen the text to signs, digits, points and exponents; every parse strips one
 * leading plus, which from_chars refuses, and requires the whole text to be consumed. Printing
 * uses the shortest round-trip form, with Digits rounding first and Bits writing the raw float
 * bits in hex.
 */
#include "tools/song_source/number_text.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace {

// from_chars accepts "inf", "nan" and hex floats in some modes; song sources
// spell numbers in decimal digits only.
bool IsDecimal(std::string_view text) {
    if (text.empty()) return false;
    // Only the first sign is skipped here; signs and e/E may sit anywhere after it, and from_chars
    // then rejects misplaced ones, as "1-2" stops after "1".
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c != '.' && c != 'e' && c != 'E' && c != '-' && c != '+') {
            return false;
        }
    }
    return digits;
}

template <typename Number>
bool ParseWhole(std::string_view text, Number* value) {
    if (!IsDecimal(text)) return false;
    if (text[0] == '+') text.remove_prefix(1);
    Number parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    *value = parsed;
    return true;
}

}  // namespace

std::string NumberText::Float(float value) {
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string NumberText::Double(double value) {
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string NumberText::Digits(double value, int32_t digits) {
    // Rounded to the digits, then written in its shortest form, so that 1000
    // to one digit reads "1000" rather than "1e+03".
    char buffer[48];
    // 1234.5 at two digits prints "1.2e+03"; reading that back gives 1200, which Double writes as
    // "1200".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    double rounded = value;
    std::from_chars(buffer, result.ptr, rounded);
    return Double(rounded);
}

std::string NumberText::Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    std::string digits(buffer, result.ptr);
    // Pads to eight digits: 0.5f is 3f000000 already, while the smallest positive float prints "1"
    // and becomes 0x00000001.
    return "0x" + std::string(8 - digits.size(), '0') + digits;
}

bool NumberText::ParseDouble(std::string_view text, double* value) { return ParseWhole(text, value); }

bool NumberText::ParseFloat(std::string_view text, float* value) { return ParseWhole(text, value); }

bool NumberText::ParseInt(std::string_view text, int64_t* value) {
    if (text.empty()) return false;
    // Integer from_chars takes only an optional minus and digits, so no screening is needed: "+7"
    // gives 7, and "7.0" fails because the text is not all consumed.
    if (text[0] == '+') text.remove_prefix(1);
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    *value = parsed;
    return true;
}

bool NumberText::ParseBits(std::string_view text, float* value) {
    // "0x" plus one to eight hex digits, so the value always fits 32 bits; from_chars gets the
    // digits only, as it does not take the prefix.
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    uint32_t bits = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, bits, 16);
    if (error != std::errc() || end != last) return false;
    std::memcpy(value, &bits, sizeof bits);
    return true;
}
