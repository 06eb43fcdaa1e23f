/*
 * Implements the reads of LineReader. Each one checks a token, or the lack of one, and on a
 * mismatch writes a place and a message into the shared SourceError through Fail before returning
 * false or null. A later failure overwrites an earlier one, so the error holds the last read that
 * failed.
 */
#include "tools/song_source/line_reader.h"

#include <cmath>

#include "dsp/powers.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/quoted.h"

// Always returns false, so a caller can end with `return Fail(...)` and pass the failure straight
// up.
bool LineReader::Fail(SongSource::Place place, const std::string& message) {
    error->line = place.line;
    error->column = place.column;
    error->message = message;
    return false;
}

// The place is the line's endColumn, just past its last word, since there is no token to point at.
bool LineReader::FailEnd(const SourceLine& line, const std::string& message) {
    return Fail(SongSource::Place{line.line, line.endColumn}, message);
}

// `used` is the count of words already consumed; the first extra word is reported at its own
// place.
bool LineReader::NoMore(const SourceLine& line, size_t used, const std::string& after) {
    if (line.tokens.size() <= used) return true;
    return Fail(line.tokens[used], "unexpected " + Quoted(line.tokens[used].text) + " after " + after);
}

// Only Word tokens are accepted. A token of another kind fails at that token; an index past the
// last token fails at the end of the line.
const Token* LineReader::Need(const SourceLine& line, size_t i, const std::string& expected) {
    if (i < line.tokens.size()) {
        const Token& token = line.tokens[i];
        if (token.kind == Token::Kind::Word) return &token;
        Fail(token, "expected " + expected + ", found " + Quoted(token.text));
        return nullptr;
    }
    FailEnd(line, "expected " + expected);
    return nullptr;
}

// Both bounds are inclusive. A text that does not parse and a number out of range get the same
// message.
bool LineReader::Integer(const Token& token, int64_t low, int64_t high, const std::string& what, int64_t* value) {
    if (!NumberText::ParseInt(token.text, value) || *value < low || *value > high) {
        return Fail(token, "expected " + what + " (a whole number " + std::to_string(low) + ".." +
                               std::to_string(high) + "), found " + Quoted(token.text));
    }
    return true;
}

bool LineReader::Gain(const SourceLine& line, size_t i, float* gain, size_t* next) {
    const Token* number = Need(line, i, "a gain (a linear factor such as 0.8, or decibels such as -3 dB)");
    if (!number) return false;
    // A following "dB" or "db" switches to decibels and makes the gain take two words instead of
    // one.
    if (i + 1 < line.tokens.size() && (line.tokens[i + 1].text == "dB" || line.tokens[i + 1].text == "db")) {
        double db = 0.0;
        if (!NumberText::ParseDouble(number->text, &db)) {
            return Fail(*number, "expected a gain in decibels such as -3, found " + Quoted(number->text));
        }
        // The factor is 10^(dB/20): -3 dB gives about 0.708 and +6 dB about 1.995. A huge value
        // such as 1000 dB overflows float to infinity, which the next line rejects.
        const float linear = float(Exp10(db / 20.0));
        if (!std::isfinite(linear)) return Fail(*number, "a gain of " + number->text + " dB is too large");
        *gain = linear;
        *next = i + 2;
        return true;
    }
    // The linear form must parse as a float and be finite, which rules out inf and nan.
    if (!NumberText::ParseFloat(number->text, gain) || !std::isfinite(*gain)) {
        return Fail(*number, "expected a gain (a linear factor such as 0.8, or decibels such as -3 dB), found " +
                                 Quoted(number->text));
    }
    *next = i + 1;
    return true;
}
