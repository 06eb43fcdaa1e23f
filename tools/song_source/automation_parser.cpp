/*
 * Parses an automate line and the lines under it into the last automation of the current track.
 * Automate appends a new automation from its device and parameter words. Each later Point line
 * appends a point to that automation, or a single Lfo line fills in its lfo. Need, NoMore and Fail
 * on the LineReader report errors, and the functions pass their false result straight up. The
 * caller says whether a track is open and whether the line before was automate or a point.
 */
#include "tools/song_source/automation_parser.h"

#include <string>

#include "tools/song_source/quoted.h"

bool AutomationParser::Automate(const SourceLine& line) {
    const Token* device = words->Need(line, 1, "the device to automate (its name, or its type)");
    if (!device) return false;
    const Token* parameter = words->Need(line, 2, "the parameter to automate");
    if (!parameter) return false;
    // Any word after the parameter is refused, so the line holds exactly three words.
    if (!words->NoMore(line, 3, "the parameter")) return false;
    SongSource::Automation automation;
    automation.device = device->text;
    automation.devicePlace = LineReader::At(*device);
    automation.parameter = parameter->text;
    automation.parameterPlace = LineReader::At(*parameter);
    Current().automations.push_back(automation);
    return true;
}

bool AutomationParser::Lfo(const SourceLine& line, bool inTrack, bool automationLine) {
    const Token& first = line.tokens[0];
    // back() below needs a non-empty list, so an empty one is refused along with the placement
    // errors.
    if (!inTrack || !automationLine || Current().automations.empty()) {
        return words->Fail(first, "an lfo belongs right under an automate line, in place of its points");
    }
    SongSource::Automation& automation = Current().automations.back();
    // An lfo after points, or a second lfo, is refused here; points after an lfo are refused in
    // Point.
    if (!automation.points.empty() || automation.hasLfo) {
        return words->Fail(first, "an automate line takes points or one lfo, not both");
    }
    SongSource::Lfo lfo;
    lfo.place = LineReader::At(first);
    const Token* shape = words->Need(line, 1, "the lfo's shape: sine, triangle, square or saw");
    if (!shape) return false;
    if (shape->text != "sine" && shape->text != "triangle" && shape->text != "square" && shape->text != "saw") {
        return words->Fail(*shape,
                           "expected the lfo's shape: sine, triangle, square or saw, found " + Quoted(shape->text));
    }
    lfo.shape = shape->text;
    lfo.shapePlace = LineReader::At(*shape);
    const Token* rate = words->Need(line, 2, "the length of one cycle as a note value, such as 1/4 or 2");
    // NoteValue reports its own error, so a false result is simply passed on.
    if (!rate || !times->NoteValue(*rate, &lfo.cycle)) return false;
    // Word index after "lfo SHAPE RATE". For "lfo sine 1/4 0 dB 6 dB from 8", low is word 3 with
    // unit 4, high is word 5 with unit 6, and LfoStretch starts at word 7.
    size_t next = 3;
    if (!LfoValue(line, &next, &lfo.low, "the lfo's lowest value") ||
        !LfoValue(line, &next, &lfo.high, "the lfo's highest value") || !LfoStretch(line, next, &lfo)) {
        return false;
    }
    // The automation is changed only once every word has parsed, so a failed line leaves it
    // without an lfo.
    automation.hasLfo = true;
    automation.lfo = lfo;
    return true;
}

bool AutomationParser::Point(const SourceLine& line, bool inTrack, bool automationLine) {
    const Token& first = line.tokens[0];
    if (!inTrack || !automationLine) {
        return words->Fail(first, "a point (position and value) belongs right under an automate line");
    }
    if (Current().automations.back().hasLfo) {
        return words->Fail(first, "an automate line takes points or one lfo, not both");
    }
    SongSource::Point point;
    // The first word is the position; TimeReader reports any failure itself.
    if (!times->Position(first, true, &point.at)) return false;
    const Token* value = words->Need(line, 1, "a value after the position");
    if (!value) return false;
    point.value = value->text;
    point.valuePlace = LineReader::At(*value);
    // The unit is optional; a fourth word is refused by NoMore just below.
    if (line.tokens.size() > 2) {
        const Token* unit = words->Need(line, 2, "a unit after the value");
        if (!unit) return false;
        point.unit = unit->text;
        point.unitPlace = LineReader::At(*unit);
    }
    if (!words->NoMore(line, 3, "the value")) return false;
    Current().automations.back().points.push_back(point);
    return true;
}

bool AutomationParser::LfoValue(const SourceLine& line, size_t* next, SongSource::Point* point, const char* what) {
    const Token* number = words->Need(line, *next, what);
    if (!number) return false;
    point->value = number->text;
    point->valuePlace = LineReader::At(*number);
    ++*next;
    // A following word that is "from", "to" or starts like a number (digit, sign or dot) belongs
    // to the next value or to the stretch, so only another word becomes this value's unit. "0 dB
    // 6" takes dB, while "0 -6" takes none.
    if (*next < line.tokens.size()) {
        const std::string& word = line.tokens[*next].text;
        const bool keyword = word == "from" || word == "to";
        const bool numeric =
            !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || word[0] == '.' || word[0] == '+');
        if (!keyword && !numeric) {
            point->unit = word;
            point->unitPlace = LineReader::At(line.tokens[*next]);
            ++*next;
        }
    }
    return true;
}

bool AutomationParser::LfoStretch(const SourceLine& line, size_t next, SongSource::Lfo* lfo) {
    // Words come in pairs, in either order; a repeated "from" or "to" overwrites the earlier
    // position.
    while (next < line.tokens.size()) {
        const Token& word = line.tokens[next];
        if (word.text != "from" && word.text != "to") {
            return words->Fail(word, "expected \"from POSITION\" or \"to POSITION\" after the lfo's values, found " +
                                         Quoted(word.text));
        }
        const Token* at = words->Need(line, next + 1, "a position after " + Quoted(word.text));
        if (!at) return false;
        SongSource::Time* time = word.text == "from" ? &lfo->from : &lfo->to;
        if (!times->Position(*at, true, time)) return false;
        (word.text == "from" ? lfo->hasFrom : lfo->hasTo) = true;
        next += 2;
    }
    return true;
}
