#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers as song sources write them: parsing is exact and locale-free, and
// printing gives the shortest text that reads back to the same value.
class NumberText {
public:
    // Shortest decimal that reads back as exactly this float (or double).
    static std::string Float(float value);
    static std::string Double(double value);
    // value with at most digits significant digits (1..17).
    static std::string Digits(double value, int32_t digits);
    // The raw IEEE 754 bits as "0x" and eight hex digits.
    static std::string Bits(float value);

    // Each accepts the whole text or nothing. Decimal forms only ("1.5",
    // "-2", "3e-4"); no hex, no "inf" or "nan" words.
    static bool ParseDouble(std::string_view text, double* value);
    // Rounded once, straight from the decimal text to the nearest float.
    static bool ParseFloat(std::string_view text, float* value);
    static bool ParseInt(std::string_view text, int64_t* value);
    // "0x" and one to eight hex digits: the float with those bits.
    static bool ParseBits(std::string_view text, float* value);
};
