/*
 * Turns tick and sample counts into source text. Position splits ticks into a one-based bar, beat
 * and tick. Where falls back to @N when no tick is hit exactly or the bar would pass a million.
 * Length writes whole bars only when converting back gives the very same seconds.
 */
#include "tools/song_source/dump_times.h"

#include "tools/song_source/number_text.h"

std::string DumpTimes::Position(int64_t ticks) const {
    const int64_t perBar = TicksPerBar();
    const int64_t bar = ticks / perBar + 1;
    // One bar plus one beat of ticks gives "2:2", and the tick part is added only when it is not
    // zero.
    const int64_t beat = ticks % perBar / BeatTime::kTicksPerBeat + 1;
    const int64_t tick = ticks % BeatTime::kTicksPerBeat;
    std::string text = std::to_string(bar) + ":" + std::to_string(beat);
    if (tick != 0) text.append(":").append(std::to_string(tick));
    return text;
}

std::string DumpTimes::Where(int64_t samples) const {
    const std::optional<int64_t> ticks = Ticks(samples);
    const int64_t bars = ticks ? *ticks / TicksPerBar() : 0;
    if (ticks && bars < 1000000) return Position(*ticks);
    // This is also the text for times of a million bars or more.
    return std::string("@").append(std::to_string(samples));
}

std::string DumpTimes::Length(double seconds) const {
    const double bars = seconds * tempo / (60.0 * beatsPerBar);
    if (bars >= 1.0 && bars <= 1e6 && bars == double(int64_t(bars))) {
        const int64_t beats = int64_t(bars) * beatsPerBar;
        // The round trip must reproduce the same double, or seconds are written instead.
        if (double(beats) * 60.0 / (1.0 * tempo) == seconds) return std::to_string(int64_t(bars)) + " bars";
    }
    return NumberText::Double(seconds) + " s";
}
