#pragma once

#include <cstdint>
#include <string>

#include "tools/song_source/song_source.h"
#include "tools/song_source/source_error.h"
#include "tools/song_source/source_lexer.h"

// Reads the words of a source line for the parser: each read either gives
// what was asked for or records in the error where the line goes wrong and
// what was expected there, and returns false (or null).
class LineReader {
public:
    explicit LineReader(SourceError* error) : error(error) {}

    static SongSource::Place At(const Token& token) { return {token.line, token.column}; }

    bool Fail(const Token& token, const std::string& message) { return Fail(At(token), message); }
    bool Fail(SongSource::Place place, const std::string& message);
    // Something was expected after the last word of the line.
    bool FailEnd(const SourceLine& line, const std::string& message);
    // True if the line ends after its first `used` words.
    bool NoMore(const SourceLine& line, size_t used, const std::string& after);
    // The word at index i, or a failure saying what was expected there.
    const Token* Need(const SourceLine& line, size_t i, const std::string& expected);
    // A whole number low..high; `what` names it in the message.
    bool Integer(const Token& token, int64_t low, int64_t high, const std::string& what, int64_t* value);
    // "V" (linear) or "V dB" at token i; *next: the index after it.
    bool Gain(const SourceLine& line, size_t i, float* gain, size_t* next);

private:
    SourceError* error;
};
