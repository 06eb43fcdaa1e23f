/*
 * Turns the lines under each "pattern NAME" into a SongSource::Pattern appended to song->patterns,
 * reading every word through the shared LineReader and TimeReader, which also report the first
 * fault. Start must come first: it appends the pattern that Current() then edits, and it resets
 * the per-pattern step, velocity, lengthGiven and longestLane state. Statement sends each
 * following line to the length, step, velocity, swing, grid or note handling. Finish settles the
 * length once the pattern's lines end. Grid and note lines append notes in the order they are
 * read.
 */
#include "tools/song_source/pattern_parser.h"

#include <optional>
#include <string>

#include "tools/song_source/note_name.h"
#include "tools/song_source/quoted.h"
#include "tools/song_source/song_names.h"

namespace {

// Upper bound for both the pattern-wide velocity statement and a note line's optional velocity,
// which are read as integers in 0..255.
constexpr int32_t kMaxVelocity = 255;

}  // namespace

bool PatternParser::Start(const SourceLine& line) {
    // Need reports a missing token itself, so a null return only passes the failure on.
    const Token* name = words->Need(line, 1, "a pattern name after \"pattern\"");
    if (!name) return false;
    if (!SongNames::IsName(name->text)) {
        return words->Fail(*name, "expected a pattern name (letters, digits, _ and -, starting with a letter), found " +
                                      Quoted(name->text));
    }
    // Names are unique across the song, and the index maps each name to its position in
    // song->patterns so the message can name the first pattern's line without a search.
    if (const auto other = patternIndex.find(name->text); other != patternIndex.end()) {
        return words->Fail(*name, "a second pattern named " + Quoted(name->text) + " (the first is on line " +
                                      std::to_string(song->patterns[other->second].place.line) + ")");
    }
    // The index is recorded before emplace_back, so song->patterns.size() is the new pattern's
    // index.
    patternIndex.emplace(name->text, song->patterns.size());
    song->patterns.emplace_back();
    SongSource::Pattern* pattern = &song->patterns.back();
    pattern->name = name->text;
    pattern->place = LineReader::At(*name);
    // Each pattern starts again from a 1/4-beat step and the song's default velocity, whatever the
    // previous pattern set.
    step = *BeatTime::Make(1, 4);  // a sixteenth note
    velocity = SongSource::kDefaultVelocity;
    lengthGiven = false;
    longestLane = BeatTime();
    return words->NoMore(line, 2, "the pattern name");
}

bool PatternParser::Finish() {
    // Without a length line, the pattern runs as long as its longest grid lane, or one bar of
    // beatsPerBar beats when no lane was read; for example, lanes of 12 steps at 1/4 beat give 3
    // beats. Note lines never extend longestLane.
    if (!lengthGiven) {
        Current().length = longestLane.IsZero() ? BeatTime::Beats(song->beatsPerBar) : longestLane;
    } else if (Current().length < longestLane) {
        return words->Fail(longestLanePlace, "this grid runs " + longestLane.Text() +
                                                 " beats, longer than the pattern's length of " +
                                                 Current().length.Text() + " beats");
    }
    return true;
}

bool PatternParser::Statement(const SourceLine& line) {
    const Token& first = line.tokens[0];
    const std::string& word = first.text;
    int64_t value = 0;
    if (word == "length") {
        double unusedSeconds = 0.0;
        // The length is read straight into the current pattern; the seconds that BarsOrBeats also
        // yields have no use for a pattern.
        if (!times->BarsOrBeats(line, 1, &Current().length, false, &unusedSeconds, nullptr)) return false;
        if (Current().length.IsZero()) return words->Fail(line.tokens[1], "a pattern's length must be above 0");
        lengthGiven = true;
        return true;
    }
    // A step only spaces grid lines read after it, so earlier lanes keep the spacing they were
    // read with.
    if (word == "step") {
        const Token* token = words->Need(line, 1, "a note value such as 1/16 after \"step\"");
        if (!token || !times->NoteValue(*token, &step)) return false;
        return words->NoMore(line, 2, "the step");
    }
    // Like step, the velocity becomes the default of the grid and note lines that follow it.
    if (word == "velocity") {
        const Token* token = words->Need(line, 1, "a velocity 0..255");
        if (!token || !words->Integer(*token, 0, kMaxVelocity, "a velocity", &value)) return false;
        velocity = int32_t(value);
        return words->NoMore(line, 2, "the velocity");
    }
    // TimeReader::Swing reads and checks the whole line itself.
    if (word == "swing") return times->Swing(line, &Current().swing);
    if (word == "grid") return Grid(line);
    if (word == "note") return Note(line);
    return words->Fail(first,
                       "expected a pattern statement (length, step, velocity, grid, note), or a new pattern or "
                       "track, found " +
                           Quoted(word));
}

// One lane of steps: a note name starts a note (ending the lane's previous
// one), "-" ends the sounding note, "." changes nothing, "|" is a bar line
// for the eye.
bool PatternParser::Grid(const SourceLine& line) {
    // time is the lane's position in beats from the pattern's start, and sounding is the note
    // begun and not yet ended.
    BeatTime time;
    std::optional<SongSource::Note> sounding;
    // Closes the sounding note at end, giving it the length end minus start. It does nothing when
    // no note sounds, so a repeated "-" is harmless.
    auto finish = [&](BeatTime end) {
        if (!sounding) return true;
        sounding->length = *end.Minus(sounding->start);
        Current().notes.push_back(*sounding);
        sounding.reset();
        return true;
    };
    int32_t steps = 0;
    for (size_t i = 1; i < line.tokens.size(); ++i) {
        const Token& token = line.tokens[i];
        // Bar tokens neither advance time nor count as steps.
        if (token.kind == Token::Kind::Bar) continue;
        if (token.kind != Token::Kind::Word) {
            return words->Fail(token,
                               "expected a step: a note such as C#3, \".\" or \"-\", found " + Quoted(token.text));
        }
        // With a step of 1/4 beat, "C3 . - ." gives one note at 0 with a length of 2/4: "." holds,
        // "-" at time 2/4 ends the note, and the last "." is a rest.
        if (token.text == "-") {
            finish(time);
        } else if (token.text != ".") {
            int32_t note = 0;
            if (!NoteName::Parse(token.text, &note)) {
                return words->Fail(token,
                                   "expected a step: a note such as C#3 (C-1..D#20 or 0..255), \".\" to hold or "
                                   "rest, \"-\" to release, found " +
                                       Quoted(token.text));
            }
            // A new note name closes the previous note at this step, so the notes of one lane
            // never overlap.
            finish(time);
            sounding = SongSource::Note{time, BeatTime(), note, velocity};
        }
        // Every step, including "." and "-", advances by the current step, and an empty result
        // from Plus is reported at this token.
        const std::optional<BeatTime> next = time.Plus(step);
        if (!next) return words->Fail(token, "this grid is too long");
        time = *next;
        ++steps;
    }
    // steps stays 0 when the line has no tokens after "grid" or only bar lines.
    if (steps == 0) return words->FailEnd(line, "expected steps after \"grid\": notes such as C#3, \".\" or \"-\"");
    // A note still sounding at the lane's end lasts to the end of its last step.
    finish(time);
    // The lane's end feeds Finish's default length and its check.
    if (longestLane < time) {
        longestLane = time;
        longestLanePlace = LineReader::At(line.tokens[0]);
    }
    return true;
}

// note POSITION NOTE LENGTH [velocity V]
bool PatternParser::Note(const SourceLine& line) {
    // The note takes the pattern's current velocity unless "velocity V" follows, which overrides
    // it for this note only.
    SongSource::Note note;
    note.velocity = velocity;
    const Token* position = words->Need(line, 1, "a position in the pattern such as 1:3 or 2:1:48");
    if (!position || !times->Musical(*position, &note.start)) return false;
    const Token* name = words->Need(line, 2, "a note such as C#3");
    if (!name) return false;
    if (!NoteName::Parse(name->text, &note.note)) {
        return words->Fail(*name, "expected a note such as C#3 (C-1..D#20 or 0..255), found " + Quoted(name->text));
    }
    const Token* length = words->Need(line, 3, "the note's length as a note value such as 1/8");
    if (!length || !times->NoteValue(*length, &note.length)) return false;
    // next tracks the first token not yet read, so OptionalVelocity can move it past "velocity V"
    // and NoMore checks only what remains.
    size_t next = 4;
    if (!OptionalVelocity(line, &next, &note.velocity)) return false;
    if (!words->NoMore(line, next, "the note")) return false;
    Current().notes.push_back(note);
    return true;
}

bool PatternParser::OptionalVelocity(const SourceLine& line, size_t* next, int32_t* value) {
    // An absent word, or a word other than "velocity", leaves *value and *next unchanged and is
    // not an error.
    if (*next >= line.tokens.size() || line.tokens[*next].text != "velocity") return true;
    const Token* token = words->Need(line, *next + 1, "a velocity 0..255");
    int64_t number = 0;
    if (!token || !words->Integer(*token, 0, kMaxVelocity, "a velocity", &number)) return false;
    *value = int32_t(number);
    *next += 2;
    // On success *next has moved past both "velocity" and its number.
    return true;
}
