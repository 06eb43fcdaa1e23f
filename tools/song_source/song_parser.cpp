#include "tools/song_source/song_parser.h"

#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/device_types.h"
#include "dsp/powers.h"
#include "tools/song_source/note_name.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/quoted.h"
#include "tools/song_source/song_names.h"
#include "tools/song_source/source_lexer.h"

namespace {

using Place = SongSource::Place;

constexpr int32_t kDefaultVelocity = 100;
constexpr int32_t kMaxVelocity = 255;
constexpr int32_t kMaxRepeats = SongParser::kMaxRepeats;
constexpr int64_t kMaxBars = 1000000;
constexpr int32_t kBeatsPerWholeNote = 4;

Place At(const Token& token) { return {token.line, token.column}; }

bool IsName(const std::string& text) { return SongNames::IsName(text); }

bool IsDigits(std::string_view text) {
    if (text.empty() || text.size() > 12) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string DeviceTypeList() {
    std::string list;
    for (size_t i = 0; i < kDeviceTypes.size(); ++i) list += (i ? ", " : "") + std::string(kDeviceTypes[i].name);
    return list;
}

class Parser {
public:
    Parser(SongSource* song, SourceError* error) : song(song), error(error) {}

    bool Run(const std::vector<SourceLine>& lines) {
        for (const SourceLine& line : lines) {
            if (!Statement(line)) return false;
        }
        return FinishPattern();
    }

private:
    enum class Section { Header, Pattern, Track };

    // The pattern or track being read: the last one started.
    SongSource::Pattern& CurrentPattern() { return song->patterns.back(); }
    SongSource::Track& CurrentTrack() { return song->tracks.back(); }

    bool Fail(const Token& token, const std::string& message) { return Fail(At(token), message); }
    bool Fail(Place place, const std::string& message) {
        error->line = place.line;
        error->column = place.column;
        error->message = message;
        return false;
    }
    // Something was expected after the last word of the line.
    bool FailEnd(const SourceLine& line, const std::string& message) {
        return Fail(Place{line.line, line.endColumn}, message);
    }
    bool NoMore(const SourceLine& line, size_t used, const std::string& after) {
        if (line.tokens.size() <= used) return true;
        return Fail(line.tokens[used], "unexpected " + Quoted(line.tokens[used].text) + " after " + after);
    }
    // The word at index i, or a failure saying what was expected there.
    const Token* Need(const SourceLine& line, size_t i, const std::string& expected) {
        if (i < line.tokens.size()) {
            const Token& token = line.tokens[i];
            if (token.kind == Token::Kind::Word) return &token;
            Fail(token, "expected " + expected + ", found " + Quoted(token.text));
            return nullptr;
        }
        FailEnd(line, "expected " + expected);
        return nullptr;
    }

    bool Integer(const Token& token, int64_t low, int64_t high, const std::string& what, int64_t* value) {
        if (!NumberText::ParseInt(token.text, value) || *value < low || *value > high) {
            return Fail(token, "expected " + what + " (a whole number " + std::to_string(low) + ".." +
                                   std::to_string(high) + "), found " + Quoted(token.text));
        }
        return true;
    }

    // "BAR:BEAT:TICK", "BAR:BEAT" or "BAR", counted from 1:1:0.
    bool Musical(const Token& token, BeatTime* time) {
        const std::string& text = token.text;
        const std::string expected = "a position BAR:BEAT:TICK such as 3:2:48 (bars and beats from 1, " +
                                     std::to_string(BeatTime::kTicksPerBeat) + " ticks a beat)";
        int64_t parts[3] = {1, 1, 0};
        size_t start = 0;
        int32_t count = 0;
        while (true) {
            const size_t colon = text.find(':', start);
            const std::string_view part = std::string_view(text).substr(start, colon - start);
            if (count == 3 || !IsDigits(part)) return Fail(token, "expected " + expected + ", found " + Quoted(text));
            NumberText::ParseInt(part, &parts[count++]);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        if (parts[0] < 1 || parts[0] > kMaxBars) {
            return Fail(token, "bar " + std::to_string(parts[0]) + " in " + Quoted(text) + ": bars count from 1 to " +
                                   std::to_string(kMaxBars));
        }
        if (parts[1] < 1 || parts[1] > song->beatsPerBar) {
            return Fail(token, "beat " + std::to_string(parts[1]) + " in " + Quoted(text) + ": a bar has beats 1.." +
                                   std::to_string(song->beatsPerBar));
        }
        if (parts[2] >= BeatTime::kTicksPerBeat) {
            return Fail(token, "tick " + std::to_string(parts[2]) + " in " + Quoted(text) + ": a beat has ticks 0.." +
                                   std::to_string(BeatTime::kTicksPerBeat - 1));
        }
        const int64_t ticks =
            ((parts[0] - 1) * song->beatsPerBar + (parts[1] - 1)) * BeatTime::kTicksPerBeat + parts[2];
        *time = *BeatTime::Make(ticks, BeatTime::kTicksPerBeat);
        return true;
    }

    // A musical position, or @N samples where allowed.
    bool Position(const Token& token, bool samplesAllowed, SongSource::Time* time) {
        time->place = At(token);
        if (!token.text.empty() && token.text[0] == '@') {
            if (!samplesAllowed) {
                return Fail(token,
                            "expected a position in bars and beats such as 3:2:48; sample positions (@N) "
                            "belong to events and automation points");
            }
            const std::string_view digits = std::string_view(token.text).substr(1);
            if (!IsDigits(digits) || !NumberText::ParseInt(digits, &time->samples) || time->samples > INT32_MAX) {
                return Fail(token, "expected a sample position @N with N a whole number 0.." +
                                       std::to_string(INT32_MAX) + ", found " + Quoted(token.text));
            }
            time->isSamples = true;
            return true;
        }
        return Musical(token, &time->beats);
    }

    // A note value as a fraction of a whole note ("1/16", "3/8", "1", "2").
    bool NoteValue(const Token& token, BeatTime* beats) {
        const std::optional<BeatTime> whole = BeatTime::ParseNumber(token.text);
        std::optional<BeatTime> value;
        if (whole) value = whole->Times(BeatTime::Beats(kBeatsPerWholeNote));
        if (!value || value->IsZero()) {
            return Fail(token, "expected a note value above 0 such as 1/16, 3/8 or 1 (whole notes), found " +
                                   Quoted(token.text));
        }
        *beats = *value;
        return true;
    }

    // "N bars" or "N beats" at tokens i and i + 1.
    bool BarsOrBeats(const SourceLine& line, size_t i, BeatTime* beats, bool secondsAllowed, double* seconds,
                     bool* inSeconds) {
        const std::string units = secondsAllowed ? "s, bars or beats" : "bars or beats";
        const Token* number = Need(line, i, "a length (a number, then " + units + ")");
        if (!number) return false;
        const Token* unit = Need(line, i + 1, units + " after the number");
        if (!unit) return false;
        if (secondsAllowed && unit->text == "s") {
            double value = 0.0;
            if (!NumberText::ParseDouble(number->text, &value) || !std::isfinite(value) || value < 0.0) {
                return Fail(*number, "expected a length in seconds (a number >= 0), found " + Quoted(number->text));
            }
            *seconds = value;
            *inSeconds = true;
            return NoMore(line, i + 2, "the length");
        }
        const bool bars = unit->text == "bars" || unit->text == "bar";
        if (!bars && unit->text != "beats" && unit->text != "beat") {
            return Fail(*unit, "expected " + units + " after the number, found " + Quoted(unit->text));
        }
        std::optional<BeatTime> value = BeatTime::ParseNumber(number->text);
        if (value && bars) value = value->Times(BeatTime::Beats(song->beatsPerBar));
        if (!value || !(*value < *BeatTime::Make(kMaxBars * 64, 1))) {
            return Fail(*number,
                        "expected a number of " + unit->text + " such as 4 or 2.5, found " + Quoted(number->text));
        }
        if (bars && line.tokens.size() > i + 2) {  // "8 bars 2 beats"
            const Token* more = Need(line, i + 2, "a number of beats after the bars");
            if (!more) return false;
            const Token* beatsUnit = Need(line, i + 3, "beats after the number");
            if (!beatsUnit) return false;
            if (beatsUnit->text != "beats" && beatsUnit->text != "beat") {
                return Fail(*beatsUnit, "expected beats after the number, found " + Quoted(beatsUnit->text));
            }
            const std::optional<BeatTime> extra = BeatTime::ParseNumber(more->text);
            if (extra) value = value->Plus(*extra);
            if (!extra || !value) {
                return Fail(*more, "expected a number of beats such as 2 or 1.5, found " + Quoted(more->text));
            }
            return Length(line, i + 4, *value, beats, inSeconds);
        }
        return Length(line, i + 2, *value, beats, inSeconds);
    }

    bool Length(const SourceLine& line, size_t used, BeatTime value, BeatTime* beats, bool* inSeconds) {
        *beats = value;
        if (inSeconds) *inSeconds = false;
        return NoMore(line, used, "the length");
    }

    // "V" (linear) or "V dB" at token i; returns the index after it.
    bool Gain(const SourceLine& line, size_t i, float* gain, size_t* next) {
        const Token* number = Need(line, i, "a gain (a linear factor such as 0.8, or decibels such as -3 dB)");
        if (!number) return false;
        if (i + 1 < line.tokens.size() && (line.tokens[i + 1].text == "dB" || line.tokens[i + 1].text == "db")) {
            double db = 0.0;
            if (!NumberText::ParseDouble(number->text, &db)) {
                return Fail(*number, "expected a gain in decibels such as -3, found " + Quoted(number->text));
            }
            const float linear = float(Exp10(db / 20.0));
            if (!std::isfinite(linear)) return Fail(*number, "a gain of " + number->text + " dB is too large");
            *gain = linear;
            *next = i + 2;
            return true;
        }
        if (!NumberText::ParseFloat(number->text, gain) || !std::isfinite(*gain)) {
            return Fail(*number, "expected a gain (a linear factor such as 0.8, or decibels such as -3 dB), found " +
                                     Quoted(number->text));
        }
        *next = i + 1;
        return true;
    }

    bool Statement(const SourceLine& line) {
        const Token& first = line.tokens[0];
        const bool deviceLine = deviceOpen;
        const bool automationLine = automationOpen;
        deviceOpen = false;
        automationOpen = false;
        if (line.tokens.size() >= 2 && line.tokens[1].kind == Token::Kind::Equals) {
            return Setting(line, deviceLine);
        }
        if (first.kind != Token::Kind::Word) {
            return Fail(first, "expected a statement, found " + Quoted(first.text));
        }
        const std::string& word = first.text;
        if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '@')) {
            return Point(line, automationLine);
        }
        if (word == "pattern") return StartPattern(line);
        if (word == "track") return StartTrack(line);
        if (word == "send") return Send(line);
        if (word == "lfo") return Lfo(line, automationLine);
        switch (section) {
            case Section::Header: return HeaderStatement(line);
            case Section::Pattern: return PatternStatement(line);
            case Section::Track: return TrackStatement(line);
        }
        return false;
    }

    bool HeaderStatement(const SourceLine& line) {
        const Token& first = line.tokens[0];
        const std::string& word = first.text;
        int64_t value = 0;
        if (word == "tempo") {
            const Token* number = Need(line, 1, "the tempo in beats per minute");
            if (!number || !Integer(*number, 1, 999, "a tempo in beats per minute", &value)) return false;
            song->tempo = int32_t(value);
            song->tempoPlace = At(*number);
            return NoMore(line, 2, "the tempo");
        }
        if (word == "rate") {
            const Token* number = Need(line, 1, "the sample rate in Hz");
            if (!number || !Integer(*number, 8000, 192000, "a sample rate in Hz", &value)) return false;
            song->sampleRate = int32_t(value);
            song->sampleRatePlace = At(*number);
            const size_t used =
                line.tokens.size() > 2 && (line.tokens[2].text == "Hz" || line.tokens[2].text == "hz") ? 3 : 2;
            return NoMore(line, used, "the sample rate");
        }
        if (word == "beatsPerBar") {
            if (song->hasLength && !song->lengthInSeconds) {
                return Fail(first, "beatsPerBar must come before a length given in bars");
            }
            const Token* number = Need(line, 1, "the number of beats in a bar");
            if (!number || !Integer(*number, 1, 64, "a number of beats", &value)) return false;
            song->beatsPerBar = int32_t(value);
            return NoMore(line, 2, "the number of beats");
        }
        if (word == "length") {
            song->hasLength = true;
            song->lengthPlace = At(first);
            return BarsOrBeats(line, 1, &song->lengthBeats, true, &song->lengthSeconds, &song->lengthInSeconds);
        }
        if (word == "gain" || word == "input" || word == "sidechain" || word == "device" || word == "play" ||
            word == "event" || word == "automate") {
            return Fail(first, Quoted(word) + " belongs in a track: start one with \"track NAME\"");
        }
        if (word == "grid" || word == "note" || word == "step" || word == "velocity") {
            return Fail(first, Quoted(word) + " belongs in a pattern: start one with \"pattern NAME\"");
        }
        return Fail(first, "expected tempo, rate, length, beatsPerBar, pattern or track, found " + Quoted(word));
    }

    bool StartPattern(const SourceLine& line) {
        if (!FinishPattern()) return false;
        const Token* name = Need(line, 1, "a pattern name after \"pattern\"");
        if (!name) return false;
        if (!IsName(name->text)) {
            return Fail(*name, "expected a pattern name (letters, digits, _ and -, starting with a letter), found " +
                                   Quoted(name->text));
        }
        if (const auto other = patternIndex.find(name->text); other != patternIndex.end()) {
            return Fail(*name, "a second pattern named " + Quoted(name->text) + " (the first is on line " +
                                   std::to_string(song->patterns[other->second].place.line) + ")");
        }
        patternIndex.emplace(name->text, song->patterns.size());
        song->patterns.emplace_back();
        SongSource::Pattern* pattern = &song->patterns.back();
        pattern->name = name->text;
        pattern->place = At(*name);
        section = Section::Pattern;
        step = *BeatTime::Make(1, 4);  // a sixteenth note
        velocity = kDefaultVelocity;
        lengthGiven = false;
        longestLane = BeatTime();
        return NoMore(line, 2, "the pattern name");
    }

    // A pattern's length defaults to its longest grid line, else one bar.
    bool FinishPattern() {
        if (section != Section::Pattern) return true;
        if (!lengthGiven) {
            CurrentPattern().length = longestLane.IsZero() ? BeatTime::Beats(song->beatsPerBar) : longestLane;
        } else if (CurrentPattern().length < longestLane) {
            return Fail(longestLanePlace, "this grid runs " + longestLane.Text() +
                                              " beats, longer than the pattern's length of " +
                                              CurrentPattern().length.Text() + " beats");
        }
        return true;
    }

    bool PatternStatement(const SourceLine& line) {
        const Token& first = line.tokens[0];
        const std::string& word = first.text;
        int64_t value = 0;
        if (word == "length") {
            double unusedSeconds = 0.0;
            if (!BarsOrBeats(line, 1, &CurrentPattern().length, false, &unusedSeconds, nullptr)) return false;
            if (CurrentPattern().length.IsZero()) return Fail(line.tokens[1], "a pattern's length must be above 0");
            lengthGiven = true;
            return true;
        }
        if (word == "step") {
            const Token* token = Need(line, 1, "a note value such as 1/16 after \"step\"");
            if (!token || !NoteValue(*token, &step)) return false;
            return NoMore(line, 2, "the step");
        }
        if (word == "velocity") {
            const Token* token = Need(line, 1, "a velocity 0..255");
            if (!token || !Integer(*token, 0, kMaxVelocity, "a velocity", &value)) return false;
            velocity = int32_t(value);
            return NoMore(line, 2, "the velocity");
        }
        if (word == "swing") return Swing(line, &CurrentPattern().swing);
        if (word == "grid") return Grid(line);
        if (word == "note") return PatternNote(line);
        return Fail(first,
                    "expected a pattern statement (length, step, velocity, grid, note), or a new pattern or "
                    "track, found " +
                        Quoted(word));
    }

    // One lane of steps: a note name starts a note (ending the lane's previous
    // one), "-" ends the sounding note, "." changes nothing, "|" is a bar line
    // for the eye.
    bool Grid(const SourceLine& line) {
        BeatTime time;
        std::optional<SongSource::Note> sounding;
        auto finish = [&](BeatTime end) {
            if (!sounding) return true;
            sounding->length = *end.Minus(sounding->start);
            CurrentPattern().notes.push_back(*sounding);
            sounding.reset();
            return true;
        };
        int32_t steps = 0;
        for (size_t i = 1; i < line.tokens.size(); ++i) {
            const Token& token = line.tokens[i];
            if (token.kind == Token::Kind::Bar) continue;
            if (token.kind != Token::Kind::Word) {
                return Fail(token, "expected a step: a note such as C#3, \".\" or \"-\", found " + Quoted(token.text));
            }
            if (token.text == "-") {
                finish(time);
            } else if (token.text != ".") {
                int32_t note = 0;
                if (!NoteName::Parse(token.text, &note)) {
                    return Fail(token,
                                "expected a step: a note such as C#3 (C-1..D#20 or 0..255), \".\" to hold or "
                                "rest, \"-\" to release, found " +
                                    Quoted(token.text));
                }
                finish(time);
                sounding = SongSource::Note{time, BeatTime(), note, velocity};
            }
            const std::optional<BeatTime> next = time.Plus(step);
            if (!next) return Fail(token, "this grid is too long");
            time = *next;
            ++steps;
        }
        if (steps == 0) return FailEnd(line, "expected steps after \"grid\": notes such as C#3, \".\" or \"-\"");
        finish(time);
        if (longestLane < time) {
            longestLane = time;
            longestLanePlace = At(line.tokens[0]);
        }
        return true;
    }

    // note POSITION NOTE LENGTH [velocity V]
    bool PatternNote(const SourceLine& line) {
        SongSource::Note note;
        note.velocity = velocity;
        const Token* position = Need(line, 1, "a position in the pattern such as 1:3 or 2:1:48");
        if (!position || !Musical(*position, &note.start)) return false;
        const Token* name = Need(line, 2, "a note such as C#3");
        if (!name) return false;
        if (!NoteName::Parse(name->text, &note.note)) {
            return Fail(*name, "expected a note such as C#3 (C-1..D#20 or 0..255), found " + Quoted(name->text));
        }
        const Token* length = Need(line, 3, "the note's length as a note value such as 1/8");
        if (!length || !NoteValue(*length, &note.length)) return false;
        size_t next = 4;
        if (!OptionalVelocity(line, &next, &note.velocity)) return false;
        if (!NoMore(line, next, "the note")) return false;
        CurrentPattern().notes.push_back(note);
        return true;
    }

    bool OptionalVelocity(const SourceLine& line, size_t* next, int32_t* value) {
        if (*next >= line.tokens.size() || line.tokens[*next].text != "velocity") return true;
        const Token* token = Need(line, *next + 1, "a velocity 0..255");
        int64_t number = 0;
        if (!token || !Integer(*token, 0, kMaxVelocity, "a velocity", &number)) return false;
        *value = int32_t(number);
        *next += 2;
        return true;
    }

    bool StartTrack(const SourceLine& line) {
        if (!FinishPattern()) return false;
        const Token* name = Need(line, 1, "a track name after \"track\"");
        if (!name) return false;
        if (!IsName(name->text)) {
            return Fail(*name, "expected a track name (letters, digits, _ and -, starting with a letter), found " +
                                   Quoted(name->text));
        }
        if (const auto other = trackIndex.find(name->text); other != trackIndex.end()) {
            return Fail(*name, "a second track named " + Quoted(name->text) + " (the first is on line " +
                                   std::to_string(song->tracks[other->second].place.line) + ")");
        }
        trackIndex.emplace(name->text, song->tracks.size());
        song->tracks.emplace_back();
        SongSource::Track* track = &song->tracks.back();
        track->name = name->text;
        track->place = At(*name);
        section = Section::Track;
        return NoMore(line, 2, "the track name");
    }

    bool TrackStatement(const SourceLine& line) {
        const Token& first = line.tokens[0];
        const std::string& word = first.text;
        if (word == "gain") {
            size_t next = 0;
            if (!Gain(line, 1, &CurrentTrack().gain, &next)) return false;
            return NoMore(line, next, "the gain");
        }
        if (word == "input" || word == "sidechain") return Input(line, word == "sidechain");
        if (word == "device") return Device(line);
        if (word == "play") return Play(line);
        if (word == "swing") return Swing(line, &CurrentTrack().swing);
        if (word == "event") return Event(line);
        if (word == "automate") return Automate(line);
        if (word == "tempo" || word == "rate" || word == "length" || word == "beatsPerBar") {
            return Fail(first, Quoted(word) +
                                   " is a song setting: it goes at the top, before the first pattern or "
                                   "track");
        }
        return Fail(
            first,
            "expected a track statement (gain, input, sidechain, send, device, play, swing, event, automate), a "
            "setting \"name = value\" under a device, or a new pattern or track, found " +
                Quoted(word));
    }

    // input NAME [GAIN [dB]] [channel N]; sidechain NAME [GAIN [dB]]
    bool Input(const SourceLine& line, bool sideChain) {
        const Token* name = Need(line, 1, "the name of a track above this one");
        if (!name) return false;
        SongSource::Input input;
        input.source = name->text;
        input.place = At(*name);
        input.firstChannel = sideChain ? 2 : 0;
        size_t next = 2;
        if (next < line.tokens.size() && line.tokens[next].text != "channel") {
            if (!Gain(line, next, &input.gain, &next)) return false;
        }
        if (!sideChain && next < line.tokens.size() && line.tokens[next].text == "channel") {
            const Token* channel = Need(line, next + 1, "the first channel 0..2 after \"channel\"");
            int64_t value = 0;
            if (!channel || !Integer(*channel, 0, 2, "a first channel", &value)) return false;
            input.firstChannel = int32_t(value);
            next += 2;
        }
        if (!NoMore(line, next, "the input")) return false;
        CurrentTrack().inputs.push_back(input);
        return true;
    }

    // swing PERCENT [STEP]: 0..100 percent of a step (a sixteenth unless a
    // note value follows).
    bool Swing(const SourceLine& line, SongSource::Swing* swing) {
        const Token* amount = Need(line, 1, "the swing in percent of a step, 0..100, such as \"swing 30\"");
        if (!amount) return false;
        std::string text = amount->text;
        size_t next = 2;
        if (!text.empty() && text.back() == '%') {
            text.pop_back();
        } else if (next < line.tokens.size() && line.tokens[next].text == "%") {
            ++next;
        }
        const std::optional<BeatTime> percent = BeatTime::ParseNumber(text);
        if (!percent || BeatTime::Beats(100) < *percent) {
            return Fail(*amount, "expected the swing in percent of a step, 0..100, found " + Quoted(amount->text));
        }
        SongSource::Swing read;
        if (next < line.tokens.size()) {
            if (!NoteValue(line.tokens[next], &read.step)) return false;
            ++next;
        }
        const std::optional<BeatTime> delay = read.step.Times(*percent);
        const std::optional<BeatTime> scaled = delay ? delay->Times(*BeatTime::Make(1, 100)) : std::nullopt;
        if (!scaled) return Fail(*amount, "this swing cannot be held exactly");
        read.delay = *scaled;
        if (!NoMore(line, next, "the swing")) return false;
        *swing = read;
        return true;
    }

    // send TRACK to BUS [GAIN [dB]]: anywhere; the bus takes the track as
    // an input.
    bool Send(const SourceLine& line) {
        const Token* source = Need(line, 1, "the name of the track to send");
        if (!source) return false;
        const Token* to = Need(line, 2, "\"to\" and the bus after the track");
        if (!to) return false;
        if (to->text != "to")
            return Fail(*to, "expected \"to\" and the bus after the track, found " + Quoted(to->text));
        const Token* bus = Need(line, 3, "the name of the bus the track goes to");
        if (!bus) return false;
        SongSource::Send send;
        send.source = source->text;
        send.sourcePlace = At(*source);
        send.bus = bus->text;
        send.busPlace = At(*bus);
        size_t next = 4;
        if (next < line.tokens.size() && !Gain(line, next, &send.gain, &next)) return false;
        if (!NoMore(line, next, "the send")) return false;
        song->sends.push_back(send);
        return true;
    }

    // device TYPE [NAME]
    bool Device(const SourceLine& line) {
        const Token* type = Need(line, 1, "a device type (" + DeviceTypeList() + ")");
        if (!type) return false;
        SongSource::Device device;
        device.type = -1;
        for (size_t i = 0; i < kDeviceTypes.size(); ++i) {
            if (kDeviceTypes[i].name == type->text) device.type = int32_t(i);
        }
        if (device.type < 0) {
            return Fail(*type, "unknown device type " + Quoted(type->text) + "; expected one of " + DeviceTypeList());
        }
        device.name = type->text;
        device.place = At(*type);
        if (line.tokens.size() > 2) {
            const Token* name = Need(line, 2, "a name for the device");
            if (!name) return false;
            if (!IsName(name->text)) {
                return Fail(*name, "expected a device name (letters, digits, _ and -, starting with a letter), found " +
                                       Quoted(name->text));
            }
            device.name = name->text;
        }
        if (!NoMore(line, 3, "the device name")) return false;
        CurrentTrack().devices.push_back(device);
        deviceOpen = true;
        return true;
    }

    // NAME = VALUE [UNIT], right under a device line or another setting.
    bool Setting(const SourceLine& line, bool deviceLine) {
        const Token& name = line.tokens[0];
        if (!deviceLine) {
            return Fail(name, "a setting \"" + name.text + " = ...\" belongs right under a device line (device TYPE)");
        }
        if (name.kind != Token::Kind::Word || !IsName(name.text)) {
            return Fail(name, "expected a parameter name, found " + Quoted(name.text));
        }
        SongSource::Setting setting;
        setting.name = name.text;
        setting.namePlace = At(name);
        if (line.tokens.size() < 3) return FailEnd(line, "expected a value after \"=\"");
        const Token& value = line.tokens[2];
        if (value.kind != Token::Kind::Word && value.kind != Token::Kind::Quoted) {
            return Fail(value, "expected a value after \"=\", found " + Quoted(value.text));
        }
        setting.value = value.text;
        setting.valuePlace = At(value);
        setting.quoted = value.kind == Token::Kind::Quoted;
        if (line.tokens.size() > 3) {
            const Token* unit = Need(line, 3, "a unit after the value");
            if (!unit) return false;
            setting.unit = unit->text;
            setting.unitPlace = At(*unit);
        }
        if (!NoMore(line, 4, "the value")) return false;
        CurrentTrack().devices.back().settings.push_back(setting);
        deviceOpen = true;
        return true;
    }

    // play PATTERN [at POSITION] [times N] [transpose N]
    bool Play(const SourceLine& line) {
        const Token* name = Need(line, 1, "a pattern name after \"play\"");
        if (!name) return false;
        SongSource::Play play;
        play.pattern = name->text;
        play.place = At(*name);
        size_t next = 2;
        while (next < line.tokens.size()) {
            const Token& word = line.tokens[next];
            int64_t value = 0;
            if (word.text == "at") {
                const Token* position = Need(line, next + 1, "a position such as 5 or 5:3 after \"at\"");
                SongSource::Time time;
                if (!position || !Position(*position, false, &time)) return false;
                play.at = time.beats;
            } else if (word.text == "times") {
                const Token* count = Need(line, next + 1, "a repeat count after \"times\"");
                if (!count || !Integer(*count, 1, kMaxRepeats, "a repeat count", &value)) return false;
                play.times = int32_t(value);
            } else if (word.text == "transpose") {
                const Token* count = Need(line, next + 1, "semitones after \"transpose\", such as -12");
                if (!count || !Integer(*count, -255, 255, "semitones", &value)) return false;
                play.transpose = int32_t(value);
            } else {
                return Fail(word, "expected at, times or transpose, found " + Quoted(word.text));
            }
            next += 2;
        }
        CurrentTrack().plays.push_back(play);
        return true;
    }

    // event POSITION on|off NOTE [VELOCITY]; event POSITION kind K NOTE [VELOCITY]
    bool Event(const SourceLine& line) {
        SongSource::Event event;
        event.place = At(line.tokens[0]);
        const Token* position = Need(line, 1, "a position such as 3:2:48 or @5168 (samples)");
        if (!position || !Position(*position, true, &event.at)) return false;
        const Token* kind = Need(line, 2, "on, off or kind after the position");
        if (!kind) return false;
        size_t next = 3;
        int64_t value = 0;
        if (kind->text == "on") {
            event.kind = 0;
            event.velocity = kDefaultVelocity;
        } else if (kind->text == "off") {
            event.kind = 1;
        } else if (kind->text == "kind") {
            const Token* code = Need(line, 3, "an event kind 0..255");
            if (!code || !Integer(*code, 0, 255, "an event kind", &value)) return false;
            event.kind = int32_t(value);
            next = 4;
        } else {
            return Fail(*kind, "expected on, off or kind after the position, found " + Quoted(kind->text));
        }
        const Token* note = Need(line, next, "a note such as C#3");
        if (!note) return false;
        if (!NoteName::Parse(note->text, &event.note)) {
            return Fail(*note, "expected a note such as C#3 (C-1..D#20 or 0..255), found " + Quoted(note->text));
        }
        ++next;
        if (next < line.tokens.size()) {
            const Token* velocityToken = Need(line, next, "a velocity 0..255");
            if (!velocityToken || !Integer(*velocityToken, 0, kMaxVelocity, "a velocity", &value)) return false;
            event.velocity = int32_t(value);
            ++next;
        }
        if (!NoMore(line, next, "the event")) return false;
        CurrentTrack().events.push_back(event);
        return true;
    }

    // automate DEVICE PARAMETER, then one point a line.
    bool Automate(const SourceLine& line) {
        const Token* device = Need(line, 1, "the device to automate (its name, or its type)");
        if (!device) return false;
        const Token* parameter = Need(line, 2, "the parameter to automate");
        if (!parameter) return false;
        if (!NoMore(line, 3, "the parameter")) return false;
        SongSource::Automation automation;
        automation.device = device->text;
        automation.devicePlace = At(*device);
        automation.parameter = parameter->text;
        automation.parameterPlace = At(*parameter);
        CurrentTrack().automations.push_back(automation);
        automationOpen = true;
        return true;
    }

    // lfo SHAPE RATE LOW [UNIT] HIGH [UNIT] [from POSITION] [to POSITION],
    // right under an automate line, alone.
    bool Lfo(const SourceLine& line, bool automationLine) {
        const Token& first = line.tokens[0];
        if (section != Section::Track || !automationLine || CurrentTrack().automations.empty()) {
            return Fail(first, "an lfo belongs right under an automate line, in place of its points");
        }
        SongSource::Automation& automation = CurrentTrack().automations.back();
        if (!automation.points.empty() || automation.hasLfo) {
            return Fail(first, "an automate line takes points or one lfo, not both");
        }
        SongSource::Lfo lfo;
        lfo.place = At(first);
        const Token* shape = Need(line, 1, "the lfo's shape: sine, triangle, square or saw");
        if (!shape) return false;
        if (shape->text != "sine" && shape->text != "triangle" && shape->text != "square" && shape->text != "saw") {
            return Fail(*shape,
                        "expected the lfo's shape: sine, triangle, square or saw, found " + Quoted(shape->text));
        }
        lfo.shape = shape->text;
        lfo.shapePlace = At(*shape);
        const Token* rate = Need(line, 2, "the length of one cycle as a note value, such as 1/4 or 2");
        if (!rate || !NoteValue(*rate, &lfo.cycle)) return false;
        size_t next = 3;
        // A value, and a unit if a word that is not a keyword follows.
        auto value = [&](SongSource::Point* point, const char* what) {
            const Token* number = Need(line, next, what);
            if (!number) return false;
            point->value = number->text;
            point->valuePlace = At(*number);
            ++next;
            if (next < line.tokens.size()) {
                const std::string& word = line.tokens[next].text;
                const bool keyword = word == "from" || word == "to";
                const bool numeric = !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' ||
                                                       word[0] == '.' || word[0] == '+');
                if (!keyword && !numeric) {
                    point->unit = word;
                    point->unitPlace = At(line.tokens[next]);
                    ++next;
                }
            }
            return true;
        };
        if (!value(&lfo.low, "the lfo's lowest value") || !value(&lfo.high, "the lfo's highest value")) return false;
        while (next < line.tokens.size()) {
            const Token& word = line.tokens[next];
            if (word.text != "from" && word.text != "to") {
                return Fail(word, "expected \"from POSITION\" or \"to POSITION\" after the lfo's values, found " +
                                      Quoted(word.text));
            }
            const Token* at = Need(line, next + 1, "a position after " + Quoted(word.text));
            if (!at) return false;
            SongSource::Time* time = word.text == "from" ? &lfo.from : &lfo.to;
            if (!Position(*at, true, time)) return false;
            (word.text == "from" ? lfo.hasFrom : lfo.hasTo) = true;
            next += 2;
        }
        automation.hasLfo = true;
        automation.lfo = lfo;
        automationOpen = true;  // so that a point below is told why it does not fit
        return true;
    }

    // POSITION VALUE [UNIT], right under automate or another point.
    bool Point(const SourceLine& line, bool automationLine) {
        const Token& first = line.tokens[0];
        if (section != Section::Track || !automationLine) {
            return Fail(first, "a point (position and value) belongs right under an automate line");
        }
        if (CurrentTrack().automations.back().hasLfo) {
            return Fail(first, "an automate line takes points or one lfo, not both");
        }
        SongSource::Point point;
        if (!Position(first, true, &point.at)) return false;
        const Token* value = Need(line, 1, "a value after the position");
        if (!value) return false;
        point.value = value->text;
        point.valuePlace = At(*value);
        if (line.tokens.size() > 2) {
            const Token* unit = Need(line, 2, "a unit after the value");
            if (!unit) return false;
            point.unit = unit->text;
            point.unitPlace = At(*unit);
        }
        if (!NoMore(line, 3, "the value")) return false;
        CurrentTrack().automations.back().points.push_back(point);
        automationOpen = true;
        return true;
    }

    SongSource* song;
    SourceError* error;
    // Names seen so far, to their index: a song may hold a great many.
    std::unordered_map<std::string, size_t> patternIndex;
    std::unordered_map<std::string, size_t> trackIndex;
    Section section = Section::Header;
    bool deviceOpen = false;              // the previous line was a device or one of its settings
    bool automationOpen = false;          // the previous line was automate or one of its points
    BeatTime step;                        // of the pattern's grid lines
    int32_t velocity = kDefaultVelocity;  // of the pattern's next notes
    bool lengthGiven = false;
    BeatTime longestLane;
    Place longestLanePlace;
};

}  // namespace

bool SongParser::Parse(std::string_view text, SongSource* song, SourceError* error) {
    *song = SongSource();
    std::vector<SourceLine> lines;
    if (!SourceLexer::Split(text, &lines, &error->line, &error->column, &error->message)) return false;
    Parser parser(song, error);
    return parser.Run(lines);
}
