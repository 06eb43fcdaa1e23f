#pragma once

#include <charconv>
#include <string>

// A number as the song checks write it: integers in decimal, floating-point
// values in their shortest form that reads back exactly.
template <typename Number>
std::string DecimalText(Number value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
