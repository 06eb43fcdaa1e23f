/*
 * Turns the lines of each track in a song source into SongSource records. Start adds a new track
 * to song->tracks and records its name in trackIndex. Statement dispatches on a line's first word
 * to the gain and swing readers or to Input, Device, Play and Event, and Setting hangs a NAME =
 * VALUE [UNIT] line on the last device. Each of these writes into Current(), the last track
 * started, so Start must run before any of them, and Setting also needs that track to hold a
 * device already. A false return always follows a report through LineReader: Fail, FailEnd,
 * NoMore, or Need giving back null.
 */
#include "tools/song_source/track_parser.h"

#include <string>

#include "devices/device_type.h"
#include "engine/device_types.h"
#include "tools/song_source/note_name.h"
#include "tools/song_source/quoted.h"
#include "tools/song_source/song_names.h"
#include "tools/song_source/song_parser.h"

namespace {

constexpr int32_t kMaxVelocity = 255;

// Joins the names of kDeviceTypes with ", ", leaving the separator out only before the first, for
// the device error messages: types A, B and C give "A, B, C".
std::string DeviceTypeList() {
    std::string list;
    for (size_t i = 0; i < kDeviceTypes.size(); ++i) list += (i ? ", " : "") + std::string(kDeviceTypes[i].name);
    return list;
}

}  // namespace

// The name must pass SongNames::IsName and must not repeat an earlier track's name. Any token
// after it is rejected by NoMore, which checks from index 2.
bool TrackParser::Start(const SourceLine& line) {
    const Token* name = words->Need(line, 1, "a track name after \"track\"");
    if (!name) return false;
    if (!SongNames::IsName(name->text)) {
        return words->Fail(*name, "expected a track name (letters, digits, _ and -, starting with a letter), found " +
                                      Quoted(name->text));
    }
    // A repeated name is reported together with the line of the first track that used it, found
    // through the index stored for that name.
    if (const auto other = trackIndex.find(name->text); other != trackIndex.end()) {
        return words->Fail(*name, "a second track named " + Quoted(name->text) + " (the first is on line " +
                                      std::to_string(song->tracks[other->second].place.line) + ")");
    }
    // The index is stored before emplace_back, so it is the new track's position: with two tracks
    // already read it is 2.
    trackIndex.emplace(name->text, song->tracks.size());
    song->tracks.emplace_back();
    SongSource::Track* track = &song->tracks.back();
    track->name = name->text;
    track->place = LineReader::At(*name);
    return words->NoMore(line, 2, "the track name");
}

// Expects a line with at least one token, since tokens[0] is read unchecked. Song-wide words such
// as tempo get a message sending them to the top, and any other unknown word fails.
bool TrackParser::Statement(const SourceLine& line) {
    const Token& first = line.tokens[0];
    const std::string& word = first.text;
    if (word == "gain") {
        size_t next = 0;
        // Gain reads from token 1 and sets next to the first token it did not use, so NoMore
        // checks whatever follows the gain and any unit Gain took.
        if (!words->Gain(line, 1, &Current().gain, &next)) return false;
        return words->NoMore(line, next, "the gain");
    }
    if (word == "input" || word == "sidechain") return Input(line, word == "sidechain");
    if (word == "device") return Device(line);
    if (word == "play") return Play(line);
    if (word == "swing") return times->Swing(line, &Current().swing);
    if (word == "event") return Event(line);
    if (word == "tempo" || word == "rate" || word == "length" || word == "beatsPerBar") {
        return words->Fail(first, Quoted(word) +
                                      " is a song setting: it goes at the top, before the first pattern or "
                                      "track");
    }
    return words->Fail(
        first,
        "expected a track statement (gain, input, sidechain, send, device, play, swing, event, automate), a "
        "setting \"name = value\" under a device, or a new pattern or track, found " +
            Quoted(word));
}

// Token 1 is not examined here; the value is token 2 and an optional unit token 3, so a line holds
// at most four tokens. A value may be a plain word or a quoted string, and setting.quoted records
// which.
bool TrackParser::Setting(const SourceLine& line, bool deviceLine) {
    const Token& name = line.tokens[0];
    if (!deviceLine) {
        return words->Fail(name,
                           "a setting \"" + name.text + " = ...\" belongs right under a device line (device TYPE)");
    }
    if (name.kind != Token::Kind::Word || !SongNames::IsName(name.text)) {
        return words->Fail(name, "expected a parameter name, found " + Quoted(name.text));
    }
    SongSource::Setting setting;
    setting.name = name.text;
    setting.namePlace = LineReader::At(name);
    // Fewer than three tokens means that nothing follows "=".
    if (line.tokens.size() < 3) return words->FailEnd(line, "expected a value after \"=\"");
    const Token& value = line.tokens[2];
    if (value.kind != Token::Kind::Word && value.kind != Token::Kind::Quoted) {
        return words->Fail(value, "expected a value after \"=\", found " + Quoted(value.text));
    }
    setting.value = value.text;
    setting.valuePlace = LineReader::At(value);
    setting.quoted = value.kind == Token::Kind::Quoted;
    // A fourth token is taken as the unit. NoMore from index 4 then rejects a fifth.
    if (line.tokens.size() > 3) {
        const Token* unit = words->Need(line, 3, "a unit after the value");
        if (!unit) return false;
        setting.unit = unit->text;
        setting.unitPlace = LineReader::At(*unit);
    }
    if (!words->NoMore(line, 4, "the value")) return false;
    // Appends to the last device of the current track, which exists only when deviceLine holds.
    Current().devices.back().settings.push_back(setting);
    return true;
}

// input NAME [GAIN [dB]] [channel N]; sidechain NAME [GAIN [dB]]
bool TrackParser::Input(const SourceLine& line, bool sideChain) {
    // The source name is stored as written and is not checked against the tracks here. An input
    // starts at channel 0 and a sidechain at channel 2, and the gain keeps its default unless a
    // gain token comes first.
    const Token* name = words->Need(line, 1, "the name of a track above this one");
    if (!name) return false;
    SongSource::Input input;
    input.source = name->text;
    input.place = LineReader::At(*name);
    input.firstChannel = sideChain ? 2 : 0;
    size_t next = 2;
    // Any word other than "channel" at index 2 is read as a gain. So "input bass channel 1" keeps
    // the default gain and sets firstChannel to 1.
    if (next < line.tokens.size() && line.tokens[next].text != "channel") {
        if (!words->Gain(line, next, &input.gain, &next)) return false;
    }
    // Only a plain input may name a channel. On a sidechain line the word "channel" is left over,
    // and NoMore rejects it.
    if (!sideChain && next < line.tokens.size() && line.tokens[next].text == "channel") {
        const Token* channel = words->Need(line, next + 1, "the first channel 0..2 after \"channel\"");
        int64_t value = 0;
        if (!channel || !words->Integer(*channel, 0, 2, "a first channel", &value)) return false;
        input.firstChannel = int32_t(value);
        // Skips "channel" and its number, both already read.
        next += 2;
    }
    if (!words->NoMore(line, next, "the input")) return false;
    Current().inputs.push_back(input);
    return true;
}

// device TYPE [NAME]
bool TrackParser::Device(const SourceLine& line) {
    // The type is matched exactly against kDeviceTypes and its index is stored, with -1 meaning no
    // match. The loop does not stop at a match, so if two entries shared a name the later index
    // would be kept.
    const Token* type = words->Need(line, 1, "a device type (" + DeviceTypeList() + ")");
    if (!type) return false;
    SongSource::Device device;
    device.type = -1;
    for (size_t i = 0; i < kDeviceTypes.size(); ++i) {
        if (kDeviceTypes[i].name == type->text) device.type = int32_t(i);
    }
    if (device.type < 0) {
        return words->Fail(*type,
                           "unknown device type " + Quoted(type->text) + "; expected one of " + DeviceTypeList());
    }
    // The device's name defaults to its type, and an optional name at index 2 replaces it. NoMore
    // from index 3 then rejects anything further.
    device.name = type->text;
    device.place = LineReader::At(*type);
    if (line.tokens.size() > 2) {
        const Token* name = words->Need(line, 2, "a name for the device");
        if (!name) return false;
        if (!SongNames::IsName(name->text)) {
            return words->Fail(*name,
                               "expected a device name (letters, digits, _ and -, starting with a letter), found " +
                                   Quoted(name->text));
        }
        device.name = name->text;
    }
    if (!words->NoMore(line, 3, "the device name")) return false;
    Current().devices.push_back(device);
    return true;
}

// play PATTERN [at POSITION] [times N] [transpose N]
bool TrackParser::Play(const SourceLine& line) {
    // The options come as keyword and value pairs in any order, so next advances by 2, and a
    // repeated option overwrites the earlier one. A keyword with no value fails in Need, so
    // nothing is left over once the loop ends.
    const Token* name = words->Need(line, 1, "a pattern name after \"play\"");
    if (!name) return false;
    SongSource::Play play;
    play.pattern = name->text;
    play.place = LineReader::At(*name);
    size_t next = 2;
    while (next < line.tokens.size()) {
        const Token& word = line.tokens[next];
        int64_t value = 0;
        if (word.text == "at") {
            const Token* position = words->Need(line, next + 1, "a position such as 5 or 5:3 after \"at\"");
            SongSource::Time time;
            // Only the beat part of the position is kept: "play verse at 9 times 2" stores the
            // beats of position 9 and a count of 2.
            if (!position || !times->Position(*position, false, &time)) return false;
            play.at = time.beats;
        } else if (word.text == "times") {
            const Token* count = words->Need(line, next + 1, "a repeat count after \"times\"");
            if (!count || !words->Integer(*count, 1, SongParser::kMaxRepeats, "a repeat count", &value)) return false;
            play.times = int32_t(value);
        } else if (word.text == "transpose") {
            const Token* count = words->Need(line, next + 1, "semitones after \"transpose\", such as -12");
            if (!count || !words->Integer(*count, -255, 255, "semitones", &value)) return false;
            play.transpose = int32_t(value);
        } else {
            return words->Fail(word, "expected at, times or transpose, found " + Quoted(word.text));
        }
        next += 2;
    }
    Current().plays.push_back(play);
    return true;
}

// event POSITION on|off NOTE [VELOCITY]; event POSITION kind K NOTE [VELOCITY]
bool TrackParser::Event(const SourceLine& line) {
    // The event's place is the "event" word itself. The position is read with the second argument
    // of Position set to true, where Play passes false.
    SongSource::Event event;
    event.place = LineReader::At(line.tokens[0]);
    const Token* position = words->Need(line, 1, "a position such as 3:2:48 or @5168 (samples)");
    if (!position || !times->Position(*position, true, &event.at)) return false;
    const Token* kind = words->Need(line, 2, "on, off or kind after the position");
    if (!kind) return false;
    // next points at the note token. It stays 3 after "on" or "off" and becomes 4 after "kind K":
    // in "event 3:2:48 kind 5 C#3 100" the note is token 4 and the velocity token 5.
    size_t next = 3;
    int64_t value = 0;
    if (kind->text == "on") {
        event.kind = 0;
        // Only a note-on gets the default velocity; off and numbered kinds keep whatever
        // SongSource::Event starts with unless a velocity is given.
        event.velocity = SongSource::kDefaultVelocity;
    } else if (kind->text == "off") {
        event.kind = 1;
    } else if (kind->text == "kind") {
        const Token* code = words->Need(line, 3, "an event kind 0..255");
        if (!code || !words->Integer(*code, 0, 255, "an event kind", &value)) return false;
        event.kind = int32_t(value);
        next = 4;
    } else {
        return words->Fail(*kind, "expected on, off or kind after the position, found " + Quoted(kind->text));
    }
    const Token* note = words->Need(line, next, "a note such as C#3");
    if (!note) return false;
    if (!NoteName::Parse(note->text, &event.note)) {
        return words->Fail(*note, "expected a note such as C#3 (C-1..D#20 or 0..255), found " + Quoted(note->text));
    }
    ++next;
    // An optional velocity follows the note, and NoMore then rejects any further token.
    if (next < line.tokens.size()) {
        const Token* velocityToken = words->Need(line, next, "a velocity 0..255");
        if (!velocityToken || !words->Integer(*velocityToken, 0, kMaxVelocity, "a velocity", &value)) return false;
        event.velocity = int32_t(value);
        ++next;
    }
    if (!words->NoMore(line, next, "the event")) return false;
    Current().events.push_back(event);
    return true;
}
