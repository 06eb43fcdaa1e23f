#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A word of a song source with where it stands (1-based line and column,
// columns counted in characters).
struct Token {
    enum class Kind { Word, Quoted, Equals, Bar };
    Kind kind = Kind::Word;
    std::string text;  // a quoted string without its quotes
    int32_t line = 0;
    int32_t column = 0;
};

// One line's tokens; lines without tokens (blank, comment only) are dropped.
struct SourceLine {
    int32_t line = 0;
    int32_t endColumn = 0;  // just past the last token: where "expected ..." points
    std::vector<Token> tokens;
};

// Splits a song source into lines of tokens. Words are separated by spaces
// and tabs; "=" and "|" stand alone; a word that begins with "#" starts a
// comment to the end of the line (so "C#3" is a word); "..." quotes a word
// with spaces (a file name).
class SourceLexer {
public:
    // Far more words than any song needs; keeps a huge source (a grid line
    // of millions of steps) from taking gigabytes before it is refused.
    static constexpr int64_t kMaxWords = int64_t(1) << 21;

    // False at the first character that cannot start a token (an unclosed
    // quote, a control character), with *errorLine/*errorColumn and *error.
    static bool Split(std::string_view text, std::vector<SourceLine>* lines, int32_t* errorLine, int32_t* errorColumn,
                      std::string* error);
};
