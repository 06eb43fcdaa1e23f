/*
 * Turns a --bars option into a range of samples. Parse reads "A-B" or a single bar "A", with bars
 * counted from 1 and no further than kMaxBar. Samples then maps the range to [first, end) through
 * BarStart, and clips the end to the song's length.
 */
#include "tools/songtool/bar_range.h"

#include <algorithm>
#include <optional>

#include "tools/song_source/beat_time.h"
#include "tools/song_source/number_text.h"

// Bar b starts (b - 1) * beatsPerBar beats in, so bar 3 at 4 beats per bar starts at beat 8. When
// the beat time cannot be made or converted to samples, INT32_MAX is returned, which no int32
// sample count reaches, so such a bar counts as past the end.
int64_t BarRange::BarStart(int64_t bar, int32_t tempo, int32_t sampleRate, int32_t beatsPerBar) {
    const std::optional<BeatTime> beats = BeatTime::Make((bar - 1) * beatsPerBar, 1);
    const std::optional<int32_t> samples = beats ? beats->ToSamples(tempo, sampleRate) : std::nullopt;
    return samples ? *samples : INT32_MAX;
}

bool BarRange::Parse(const std::string& text, std::string* error) {
    // The search for the dash starts at index 1, so a leading minus stays part of the first
    // number: "-3" parses as -3 and then fails the firstBar < 1 test.
    const size_t dash = text.find('-', 1);
    const std::string a = text.substr(0, dash);
    // With no dash the last bar equals the first, so "9" means bar 9 alone.
    const std::string b = dash == std::string::npos ? a : text.substr(dash + 1);
    if (!NumberText::ParseInt(a, &firstBar) || !NumberText::ParseInt(b, &lastBar) || firstBar < 1 ||
        lastBar < firstBar || lastBar > kMaxBar) {
        *error = "--bars takes a range of bars such as 9-12 (from 1, the first no later than the last), or one bar "
                 "such as 9; found \"" + text + "\"";
        return false;
    }
    return true;
}

// For bars 9-12 the range runs from the start of bar 9 to the start of bar 13, or to sampleCount
// if that comes first.
bool BarRange::Samples(int32_t tempo, int32_t sampleRate, int32_t beatsPerBar, int32_t sampleCount, int32_t* first,
                       int32_t* end, std::string* error) const {
    const int64_t start = BarStart(firstBar, tempo, sampleRate, beatsPerBar);
    if (start >= sampleCount) {
        // Counts the bars that start before the song ends, for the message: bars stops at the last
        // bar whose start is below sampleCount.
        int64_t bars = 1;
        while (BarStart(bars + 1, tempo, sampleRate, beatsPerBar) < sampleCount) ++bars;
        *error = "bar " + std::to_string(firstBar) + " starts after the end of the song, which has " +
                 std::to_string(bars) + " bar" + (bars == 1 ? "" : "s") + " of " + std::to_string(beatsPerBar) +
                 " beats at " + std::to_string(tempo) + " bpm";
        return false;
    }
    *first = int32_t(start);
    *end = int32_t(std::min<int64_t>(BarStart(lastBar + 1, tempo, sampleRate, beatsPerBar), sampleCount));
    return true;
}
