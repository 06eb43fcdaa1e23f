#pragma once

#include <string>
#include <string_view>

#include "tools/song_source/automation_parser.h"
#include "tools/song_source/line_reader.h"
#include "tools/song_source/pattern_parser.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/source_error.h"
#include "tools/song_source/time_reader.h"
#include "tools/song_source/track_parser.h"

// Reads the text of a song source into a SongSource, checking its grammar,
// numbers, note names and positions; names are resolved by the compiler.
// docs/song-format.md describes the language. This class reads the song's
// own settings and sends and hands every other line to the parser of the
// section it stands in.
class SongParser {
public:
    // The most times one play line may repeat its pattern.
    static constexpr int32_t kMaxRepeats = 100000;

    // False with *error at the first mistake.
    static bool Parse(std::string_view text, SongSource* song, SourceError* error);

private:
    enum class Section { Header, Pattern, Track };

    SongParser(SongSource* song, SourceError* error);

    static bool LooksLikePosition(const std::string& word);
    bool Statement(const SourceLine& line);
    bool SectionStatement(const SourceLine& line);
    bool HeaderStatement(const SourceLine& line);
    bool Send(const SourceLine& line);

    SongSource* song;
    LineReader words;
    TimeReader times;
    PatternParser patterns;
    TrackParser tracks;
    AutomationParser automations;
    Section section = Section::Header;
    bool deviceOpen = false;      // the previous line was a device or one of its settings
    bool automationOpen = false;  // the previous line was automate or one of its points
};
