/*
 * Turns song-source tokens into exact times: positions in bars, beats and ticks (or @N samples),
 * note values, lengths and swing. Each reader checks its tokens and reports any problem through
 * the LineReader, so the error points at the offending token, and then returns false. Bars are
 * converted to beats with song->beatsPerBar as the source has set it so far. Exact BeatTime
 * fractions are used throughout; the one exception is lengths in seconds, which are read as a
 * double. A swing below 50 is refused with a message, built by OldSwing and DecimalText, that
 * gives the equivalent value on the current scale.
 */
#include "tools/song_source/time_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "tools/song_source/number_text.h"
#include "tools/song_source/quoted.h"

namespace {

// A note value is a fraction of a whole note, so "1/16" becomes 1/16 × 4 = 1/4 beat.
constexpr int32_t kBeatsPerWholeNote = 4;

bool IsDigits(std::string_view text) {
    // Empty parts are refused here, so "3::4" and "3:" fail. Capping the length at 12 digits keeps
    // any accepted part far inside int64_t.
    if (text.empty() || text.size() > 12) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

bool TimeReader::Musical(const Token& token, BeatTime* time) {
    const std::string& text = token.text;
    const std::string expected = "a position BAR:BEAT:TICK such as 3:2:48 (bars and beats from 1, " +
                                 std::to_string(BeatTime::kTicksPerBeat) + " ticks a beat)";
    // A leading sign would also fail the digit check; it is caught first so the message can
    // explain that positions start at 1:1.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        return words->Fail(token,
                           "a position has no sign: bars and beats count from 1 (1:1 is the song's first "
                           "beat, nothing comes before it), found " +
                               Quoted(text));
    }
    // These defaults fill the parts that are left out: "3" reads as 3:1:0 and "3:2" as 3:2:0.
    int64_t parts[3] = {1, 1, 0};
    size_t start = 0;
    int32_t count = 0;
    while (true) {
        // On the last part, find returns npos, so colon - start is huge and substr stops at the
        // end of the text.
        const size_t colon = text.find(':', start);
        const std::string_view part = std::string_view(text).substr(start, colon - start);
        // A fourth part, as in "1:2:3:4", is refused because count is already 3.
        if (count == 3 || !IsDigits(part))
            return words->Fail(token, "expected " + expected + ", found " + Quoted(text));
        // The parse result is not checked; the IsDigits test just above is what bounds the text it
        // reads.
        NumberText::ParseInt(part, &parts[count++]);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts[0] < 1 || parts[0] > kMaxBars) {
        return words->Fail(token, "bar " + std::to_string(parts[0]) + " in " + Quoted(text) +
                                      ": bars count from 1 to " + std::to_string(kMaxBars));
    }
    if (parts[1] < 1 || parts[1] > song->beatsPerBar) {
        return words->Fail(token, "beat " + std::to_string(parts[1]) + " in " + Quoted(text) + ": a bar has beats 1.." +
                                      std::to_string(song->beatsPerBar));
    }
    // The tick needs no lower bound because only digits were accepted.
    if (parts[2] >= BeatTime::kTicksPerBeat) {
        return words->Fail(token, "tick " + std::to_string(parts[2]) + " in " + Quoted(text) +
                                      ": a beat has ticks 0.." + std::to_string(BeatTime::kTicksPerBeat - 1));
    }
    // Example in 4/4: "3:2:48" gives ((3-1)·4 + (2-1))·kTicksPerBeat + 48 ticks, that is 9 beats
    // plus 48 ticks. Make then expresses this as ticks / kTicksPerBeat beats.
    const int64_t ticks = ((parts[0] - 1) * song->beatsPerBar + (parts[1] - 1)) * BeatTime::kTicksPerBeat + parts[2];
    *time = *BeatTime::Make(ticks, BeatTime::kTicksPerBeat);
    return true;
}

bool TimeReader::Position(const Token& token, bool samplesAllowed, SongSource::Time* time) {
    // The place is stored before any check, for sample and musical positions alike.
    time->place = LineReader::At(token);
    if (!token.text.empty() && token.text[0] == '@') {
        if (!samplesAllowed) {
            return words->Fail(token,
                               "expected a position in bars and beats such as 3:2:48; sample positions (@N) "
                               "belong to events and automation points");
        }
        const std::string_view digits = std::string_view(token.text).substr(1);
        // A bare "@" leaves empty digits and fails IsDigits. Twelve digits can exceed INT32_MAX,
        // so the range is checked separately.
        if (!IsDigits(digits) || !NumberText::ParseInt(digits, &time->samples) || time->samples > INT32_MAX) {
            return words->Fail(token, "expected a sample position @N with N a whole number 0.." +
                                          std::to_string(INT32_MAX) + ", found " + Quoted(token.text));
        }
        time->isSamples = true;
        return true;
    }
    return Musical(token, &time->beats);
}

bool TimeReader::NoteValue(const Token& token, BeatTime* beats) {
    // "3/8" is parsed as 3/8 and multiplied by 4, giving 3/2 beats. A failed parse or a failed
    // product leaves value empty.
    const std::optional<BeatTime> whole = BeatTime::ParseNumber(token.text);
    std::optional<BeatTime> value;
    if (whole) value = whole->Times(BeatTime::Beats(kBeatsPerWholeNote));
    // Zero is refused as well, so "0" and "0/4" fail.
    if (!value || value->IsZero()) {
        return words->Fail(
            token, "expected a note value above 0 such as 1/16, 3/8 or 1 (whole notes), found " + Quoted(token.text));
    }
    *beats = *value;
    return true;
}

bool TimeReader::BarsOrBeats(const SourceLine& line, size_t i, BeatTime* beats, bool secondsAllowed, double* seconds,
                             bool* inSeconds) {
    const std::string units = secondsAllowed ? "s, bars or beats" : "bars or beats";
    const Token* number = words->Need(line, i, "a length (a number, then " + units + ")");
    if (!number) return false;
    const Token* unit = words->Need(line, i + 1, units + " after the number");
    if (!unit) return false;
    // Seconds are accepted only when the caller allows them; the number is then read as a double,
    // which must be finite and at least 0, and nothing may follow the unit.
    if (secondsAllowed && unit->text == "s") {
        double value = 0.0;
        if (!NumberText::ParseDouble(number->text, &value) || !std::isfinite(value) || value < 0.0) {
            return words->Fail(*number, "expected a length in seconds (a number >= 0), found " + Quoted(number->text));
        }
        *seconds = value;
        *inSeconds = true;
        return words->NoMore(line, i + 2, "the length");
    }
    const bool bars = unit->text == "bars" || unit->text == "bar";
    if (!bars && unit->text != "beats" && unit->text != "beat") {
        return words->Fail(*unit, "expected " + units + " after the number, found " + Quoted(unit->text));
    }
    std::optional<BeatTime> value = BeatTime::ParseNumber(number->text);
    // In 4/4, "2.5 bars" becomes 10 beats. The singular unit names are accepted alongside the
    // plural ones.
    if (value && bars) value = value->Times(BeatTime::Beats(song->beatsPerBar));
    // The cap is counted in beats: kMaxBars × 64 beats, so the length must stay below 64,000,000
    // beats.
    if (!value || !(*value < *BeatTime::Make(kMaxBars * 64, 1))) {
        return words->Fail(*number,
                           "expected a number of " + unit->text + " such as 4 or 2.5, found " + Quoted(number->text));
    }
    // Only a bars length may carry extra beats: "8 bars 2 beats" in 4/4 gives 32 + 2 = 34 beats.
    if (bars && line.tokens.size() > i + 2) {  // "8 bars 2 beats"
        const Token* more = words->Need(line, i + 2, "a number of beats after the bars");
        if (!more) return false;
        const Token* beatsUnit = words->Need(line, i + 3, "beats after the number");
        if (!beatsUnit) return false;
        if (beatsUnit->text != "beats" && beatsUnit->text != "beat") {
            return words->Fail(*beatsUnit, "expected beats after the number, found " + Quoted(beatsUnit->text));
        }
        const std::optional<BeatTime> extra = BeatTime::ParseNumber(more->text);
        if (extra) value = value->Plus(*extra);
        if (!extra || !value) {
            return words->Fail(*more, "expected a number of beats such as 2 or 1.5, found " + Quoted(more->text));
        }
        // Four tokens have been used, so NoMore refuses anything after "beats".
        return Length(line, i + 4, *value, beats, inSeconds);
    }
    return Length(line, i + 2, *value, beats, inSeconds);
}

bool TimeReader::Length(const SourceLine& line, size_t used, BeatTime value, BeatTime* beats, bool* inSeconds) {
    *beats = value;
    // inSeconds may be null; it is written only when a pointer was given.
    if (inSeconds) *inSeconds = false;
    return words->NoMore(line, used, "the length");
}

bool TimeReader::Swing(const SourceLine& line, SongSource::Swing* swing) {
    const Token* amount = words->Need(line, 1, "the swing in percent, 50 (straight) to 100, such as \"swing 56\"");
    if (!amount) return false;
    std::string text = amount->text;
    size_t next = 2;
    // The percent sign may be attached, as in "56%", or stand alone as the next token, as in "56
    // %"; either way it is consumed before the optional step.
    if (!text.empty() && text.back() == '%') {
        text.pop_back();
    } else if (next < line.tokens.size() && line.tokens[next].text == "%") {
        ++next;
    }
    const std::optional<BeatTime> percent = BeatTime::ParseNumber(text);
    if (!percent || BeatTime::Beats(100) < *percent) {
        return words->Fail(*amount,
                           "expected the swing in percent, 50 (straight) to 100, found " + Quoted(amount->text));
    }
    // Values from 0 up to 50 are refused with OldSwing's message, which gives their equivalent on
    // the current scale.
    if (*percent < BeatTime::Beats(50)) return words->Fail(*amount, OldSwing(*percent));
    // read.step keeps SongSource::Swing's default unless a note value follows.
    SongSource::Swing read;
    if (next < line.tokens.size()) {
        if (!NoteValue(line.tokens[next], &read.step)) return false;
        ++next;
    }
    // The off-beat step lands at percent of the pair of steps: it moves
    // by (percent - 50) / 50 of a step.
    const std::optional<BeatTime> over = percent->Minus(BeatTime::Beats(50));
    // Example: "swing 56" with a step of 1/16 (1/4 beat) gives over = 6, then delay = 1/4 × 6 =
    // 3/2, and scaled = 3/2 × 1/50 = 3/100 beat. That is 12% of the step.
    const std::optional<BeatTime> delay = over ? read.step.Times(*over) : std::nullopt;
    const std::optional<BeatTime> scaled = delay ? delay->Times(*BeatTime::Make(1, 50)) : std::nullopt;
    if (!scaled) return words->Fail(*amount, "this swing cannot be held exactly");
    read.delay = *scaled;
    if (!words->NoMore(line, next, "the swing")) return false;
    *swing = read;
    return true;
}

namespace {

// "74.5" for 149/2: a decimal where one ends within a few places, else
// the fraction (both read back exactly).
std::string DecimalText(BeatTime value) {
    // The value is multiplied by 10 up to six times until the denominator is 1; places counts the
    // multiplications. For 149/2, one step gives 745, which becomes "74.5".
    BeatTime scaled = value;
    for (int places = 0; places <= 6; ++places) {
        if (scaled.denominator == 1) {
            std::string digits = std::to_string(scaled.numerator);
            if (places == 0) return digits;
            // Zeros are padded in front so the point has a digit before it: 1/20 becomes 5 after
            // two steps, then "005", then "0.05".
            digits.insert(0, size_t(std::max(0, places + 1 - int(digits.size()))), '0');
            return digits.insert(digits.size() - size_t(places), ".");
        }
        const std::optional<BeatTime> next = scaled.Times(BeatTime::Beats(10));
        if (!next) break;
        scaled = *next;
    }
    // A value with no short decimal, such as 1/3, falls back to its fraction text.
    return value.Text();
}

}  // namespace

std::string TimeReader::OldSwing(BeatTime percent) {
    // The earlier scale delayed the off-beat by N percent of a step: the
    // same swing is 50 + N / 2 percent of the pair.
    const std::optional<BeatTime> half = percent.Times(*BeatTime::Make(1, 2));
    // Example: "swing 20" gives half = 10 and same = 60, so the message suggests "swing 60". If
    // either product fails, the message shows "50".
    const std::optional<BeatTime> same = half ? half->Plus(BeatTime::Beats(50)) : std::nullopt;
    const std::string was = DecimalText(percent);
    return "swing counts as drum machines do: where the off-beat step lands in its pair, 50 (straight) to "
           "100 (75 is a dotted feel); a delay of " +
           was + " percent of a step, as \"swing " + was + "\" once meant, is \"swing " +
           (same ? DecimalText(*same) : std::string("50")) + "\"";
}
