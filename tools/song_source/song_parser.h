#pragma once

#include <string_view>

#include "tools/song_source/song_source.h"
#include "tools/song_source/source_error.h"

// Reads the text of a song source into a SongSource, checking its grammar,
// numbers, note names and positions; names are resolved by the compiler.
// docs/song-format.md describes the language.
class SongParser {
public:
    // The most times one play line may repeat its pattern.
    static constexpr int32_t kMaxRepeats = 100000;

    // False with *error at the first mistake.
    static bool Parse(std::string_view text, SongSource* song, SourceError* error);
};
