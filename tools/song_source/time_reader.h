#pragma once

#include <cstdint>
#include <string>

#include "tools/song_source/beat_time.h"
#include "tools/song_source/line_reader.h"
#include "tools/song_source/song_source.h"

// Reads the times of a song source: positions in bars and beats (or @N
// samples), note values, lengths in bars, beats or seconds, and swing.
// Bars take the song's beats per bar as the source has set them so far.
class TimeReader {
public:
    TimeReader(const SongSource* song, LineReader* words) : song(song), words(words) {}

    // "BAR:BEAT:TICK", "BAR:BEAT" or "BAR", counted from 1:1:0.
    bool Musical(const Token& token, BeatTime* time);
    // A musical position, or @N samples where allowed.
    bool Position(const Token& token, bool samplesAllowed, SongSource::Time* time);
    // A note value as a fraction of a whole note ("1/16", "3/8", "1", "2").
    bool NoteValue(const Token& token, BeatTime* beats);
    // "N bars" or "N beats" at tokens i and i + 1 (or "N s" where seconds
    // are allowed), ending the line.
    bool BarsOrBeats(const SourceLine& line, size_t i, BeatTime* beats, bool secondsAllowed, double* seconds,
                     bool* inSeconds);
    // swing PERCENT [STEP]: where the second step of each pair lands, in
    // percent of the pair, 50 (straight) to 100 (a step is a sixteenth
    // unless a note value follows). Below 50 is refused with the value's
    // meaning on the scale of a delay in percent of a step, and what that
    // is now.
    bool Swing(const SourceLine& line, SongSource::Swing* swing);

    // The most bars a position or length may reach.
    static constexpr int64_t kMaxBars = 1000000;

private:
    static std::string OldSwing(BeatTime percent);
    bool Length(const SourceLine& line, size_t used, BeatTime value, BeatTime* beats, bool* inSeconds);

    const SongSource* song;
    LineReader* words;
};
