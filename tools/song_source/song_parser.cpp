/*
 * Turns song source text into a SongSource. SourceLexer splits the text into lines of tokens, and
 * each line passes through Statement. Statement sends the line, by its first tokens, either to the
 * header reader here or to the pattern, track and automation readers, which share the song, the
 * words reader that reports errors and the times reader. section records whether the header, a
 * pattern or a track is open. deviceOpen and automationOpen record whether the previous line
 * opened a device or an automation, so that the lines after it can attach to it.
 */
#include "tools/song_source/song_parser.h"

#include <string>
#include <vector>

#include "tools/song_source/quoted.h"
#include "tools/song_source/source_lexer.h"

bool SongParser::Parse(std::string_view text, SongSource* song, SourceError* error) {
    *song = SongSource();
    std::vector<SourceLine> lines;
    // The lexer writes its failure straight into the error's line, column and message.
    if (!SourceLexer::Split(text, &lines, &error->line, &error->column, &error->message)) return false;
    SongParser parser(song, error);
    for (const SourceLine& line : lines) {
        if (!parser.Statement(line)) return false;
    }
    // A pattern still open at the end of the text must pass Finish, just as one closed by a later
    // section does.
    return parser.section != Section::Pattern || parser.patterns.Finish();
}

SongParser::SongParser(SongSource* song, SourceError* error)
    : song(song),
      words(error),
      times(song, &words),
      patterns(song, &words, &times),
      tracks(song, &words, &times),
      automations(song, &words, &times) {}

// A position, or what was meant as one: digits, @N, or a sign, colon or
// point before digits (-1:1, :2, .5:1), which the position reader then
// tells what is wrong with.
bool SongParser::LooksLikePosition(const std::string& word) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (word.empty()) return false;
    // Examples: "12", "@3", "-1:1", ":2" and ".5:1" count as positions; "-" and "+x" do not.
    if (digit(word[0]) || word[0] == '@') return true;
    const bool marked = word[0] == '-' || word[0] == '+' || word[0] == ':' || word[0] == '.';
    return marked && word.size() > 1 && (digit(word[1]) || word[1] == ':');
}

bool SongParser::Statement(const SourceLine& line) {
    const Token& first = line.tokens[0];
    // Both flags are read and then cleared before the line is handled, so only the line right
    // after a device or automation line sees them open; any other statement closes them.
    const bool deviceLine = deviceOpen;
    const bool automationLine = automationOpen;
    const bool inTrack = section == Section::Track;
    deviceOpen = false;
    automationOpen = false;
    // A NAME = VALUE line goes to the track reader in every section, before the kind of the first
    // token is checked.
    if (line.tokens.size() >= 2 && line.tokens[1].kind == Token::Kind::Equals) {
        deviceOpen = tracks.Setting(line, deviceLine);
        return deviceOpen;
    }
    if (first.kind != Token::Kind::Word) {
        return words.Fail(first, "expected a statement, found " + Quoted(first.text));
    }
    const std::string& word = first.text;
    if (SongParser::LooksLikePosition(word)) {
        automationOpen = automations.Point(line, inTrack, automationLine);
        return automationOpen;
    }
    if (word == "pattern" || word == "track") {
        // An open pattern is finished before the next section starts, so its errors come out
        // before the new section is read.
        if (section == Section::Pattern && !patterns.Finish()) return false;
        section = word == "pattern" ? Section::Pattern : Section::Track;
        return word == "pattern" ? patterns.Start(line) : tracks.Start(line);
    }
    if (word == "send") return Send(line);
    if (word == "lfo") {
        // A point below is then told why it does not fit.
        automationOpen = automations.Lfo(line, inTrack, automationLine);
        return automationOpen;
    }
    return SectionStatement(line);
}

// A line that means something only in the section it stands in.
bool SongParser::SectionStatement(const SourceLine& line) {
    const std::string& word = line.tokens[0].text;
    switch (section) {
        case Section::Header: return HeaderStatement(line);
        case Section::Pattern: return patterns.Statement(line);
        case Section::Track: break;
    }
    if (word == "automate") {
        automationOpen = automations.Automate(line);
        return automationOpen;
    }
    // Only a device line leaves deviceOpen set for the settings that follow; the track reader
    // still decides whether the line is valid.
    deviceOpen = word == "device";
    return tracks.Statement(line);
}

bool SongParser::HeaderStatement(const SourceLine& line) {
    const Token& first = line.tokens[0];
    const std::string& word = first.text;
    int64_t value = 0;
    if (word == "tempo") {
        const Token* number = words.Need(line, 1, "the tempo in beats per minute");
        // The tempo lies in 1..999, the rate in 8000..192000 and beatsPerBar in 1..64; tempo and
        // rate also record where their number stood.
        if (!number || !words.Integer(*number, 1, 999, "a tempo in beats per minute", &value)) return false;
        song->tempo = int32_t(value);
        song->tempoPlace = LineReader::At(*number);
        return words.NoMore(line, 2, "the tempo");
    }
    if (word == "rate") {
        const Token* number = words.Need(line, 1, "the sample rate in Hz");
        if (!number || !words.Integer(*number, 8000, 192000, "a sample rate in Hz", &value)) return false;
        song->sampleRate = int32_t(value);
        song->sampleRatePlace = LineReader::At(*number);
        const size_t used =
            line.tokens.size() > 2 && (line.tokens[2].text == "Hz" || line.tokens[2].text == "hz") ? 3 : 2;
        return words.NoMore(line, used, "the sample rate");
    }
    if (word == "beatsPerBar") {
        // beatsPerBar is refused once a length in bars has been read; a length given in seconds
        // does not block it.
        if (song->hasLength && !song->lengthInSeconds) {
            return words.Fail(first, "beatsPerBar must come before a length given in bars");
        }
        const Token* number = words.Need(line, 1, "the number of beats in a bar");
        if (!number || !words.Integer(*number, 1, 64, "a number of beats", &value)) return false;
        song->beatsPerBar = int32_t(value);
        return words.NoMore(line, 2, "the number of beats");
    }
    if (word == "length") {
        song->hasLength = true;
        song->lengthPlace = LineReader::At(first);
        return times.BarsOrBeats(line, 1, &song->lengthBeats, true, &song->lengthSeconds, &song->lengthInSeconds);
    }
    if (word == "gain" || word == "input" || word == "sidechain" || word == "device" || word == "play" ||
        word == "event" || word == "automate") {
        return words.Fail(first, Quoted(word) + " belongs in a track: start one with \"track NAME\"");
    }
    if (word == "grid" || word == "note" || word == "step" || word == "velocity") {
        return words.Fail(first, Quoted(word) + " belongs in a pattern: start one with \"pattern NAME\"");
    }
    return words.Fail(first, "expected tempo, rate, length, beatsPerBar, pattern or track, found " + Quoted(word));
}

// send TRACK to BUS [GAIN [dB]]: anywhere; the bus takes the track as
// an input.
bool SongParser::Send(const SourceLine& line) {
    const Token* source = words.Need(line, 1, "the name of the track to send");
    if (!source) return false;
    const Token* to = words.Need(line, 2, "\"to\" and the bus after the track");
    if (!to) return false;
    if (to->text != "to")
        return words.Fail(*to, "expected \"to\" and the bus after the track, found " + Quoted(to->text));
    const Token* bus = words.Need(line, 3, "the name of the bus the track goes to");
    if (!bus) return false;
    SongSource::Send send;
    send.source = source->text;
    send.sourcePlace = LineReader::At(*source);
    send.bus = bus->text;
    send.busPlace = LineReader::At(*bus);
    // Tokens 0 to 3 are "send", the track, "to" and the bus. A gain may follow from token 4, and
    // Gain moves next past what it used, so NoMore then refuses anything after it.
    size_t next = 4;
    if (next < line.tokens.size() && !words.Gain(line, next, &send.gain, &next)) return false;
    if (!words.NoMore(line, next, "the send")) return false;
    song->sends.push_back(send);
    return true;
}
