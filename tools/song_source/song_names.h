#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/song_source/song_source.h"

// What song data does not hold of its source: the names of the tracks and
// devices, and the beats in a bar. songtool build writes them into a side
// file beside the song file (song.bin -> song.names), so that dump, render
// and play can use them; the song data itself stays as it is.
//
//     # names for song.bin, written by songtool build
//     beatsPerBar 4
//     track drums sampler
//     track bass subtractive squash
//
// One "track NAME DEVICE..." line a track, in order, with its devices' names.
// So that songtool dump can give back the source's patterns, each pattern
// follows as "pattern NAME LENGTH" with a "note START LENGTH NOTE VELOCITY"
// line per note (times in beats, as fractions), and each track's plays as
// "play PATTERN AT TIMES TRANSPOSE" lines under its track line; a swing is
// "swing DELAY STEP" (in beats) under the track or pattern it belongs to:
//
//     track lead fm delay
//     play hook 32 4 -12
//     pattern hook 4
//     note 0 1/2 62 100
//
// Each recording the song was built from follows as "recording PATH" (the
// rest of the line; relative to the names file's folder), so that a render
// of the song never replaces one:
//
//     recording samples/kick.wav
class SongNames {
public:
    struct Note {
        BeatTime start;   // from the pattern's start, in beats
        BeatTime length;  // in beats
        int32_t note = 0;
        int32_t velocity = 0;
    };
    struct Pattern {
        std::string name;
        BeatTime length;  // in beats
        std::vector<Note> notes;
        SongSource::Swing swing;
    };
    struct Play {
        std::string pattern;
        BeatTime at;  // in beats from the song's start
        int32_t times = 1;
        int32_t transpose = 0;
    };

    static SongNames FromSource(const SongSource& song);

    std::string Text(const std::string& songName) const;
    // False with *error (the line at fault) for anything else than the
    // form above with valid names.
    static bool Parse(std::string_view text, SongNames* names, std::string* error);

    // The side file's path for a song file: its extension replaced by .names.
    static std::string PathFor(const std::string& songPath);
    // Letters, digits, _ and -, starting with a letter or _.
    static bool IsName(std::string_view text);

    int32_t beatsPerBar = 4;
    std::vector<std::string> tracks;
    std::vector<std::vector<std::string>> devices;  // per track, in chain order
    std::vector<Pattern> patterns;
    std::vector<std::vector<Play>> plays;   // per track
    std::vector<SongSource::Swing> swings;  // per track
    std::vector<std::string> recordings;    // the files the samplers were built from

private:
    // Takes one line's words into names; false with *why.
    static bool ReadLine(const std::vector<std::string_view>& words, SongNames* names, std::string* why);
};
