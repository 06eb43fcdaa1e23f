#pragma once

#include <cstdint>
#include <string>

// The first mistake found in a song source: where it is and what was
// expected there. Line and column are 1-based; 0 means the whole file.
struct SourceError {
    int32_t line = 0;
    int32_t column = 0;
    std::string message;

    // "file:line:column: message", the form editors jump to.
    std::string Text(const std::string& file) const {
        if (line <= 0) return file + ": " + message;
        return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
    }
};
