#include "tools/song_source/note_dump.h"

#include <map>

#include "tools/song_source/note_name.h"
#include "tools/song_source/song_parser.h"
#include "tools/song_source/song_source.h"

namespace {

constexpr int32_t kTicksPerWholeNote = 4 * BeatTime::kTicksPerBeat;

}  // namespace

// Pairs every start with the next release of its note; false when the
// events are anything else than such pairs on whole ticks.
bool NoteDump::Notes(const SongModel::Track& track, std::vector<TickNote>* notes) const {
    std::map<int32_t, std::vector<size_t>> open;  // note -> indices into notes, oldest first
    for (const SongModel::Event& event : track.events) {
        const std::optional<int64_t> ticks = times.Ticks(event.time);
        if (!ticks || *ticks / times.TicksPerBar() >= 1000000) return false;
        if (event.kind == 0) {
            open[event.note].push_back(notes->size());
            notes->push_back({*ticks, 0, event.note, event.velocity});
        } else if (event.kind == 1) {
            std::vector<size_t>& waiting = open[event.note];
            if (waiting.empty() || event.velocity != 0) return false;
            TickNote& note = (*notes)[waiting.front()];
            waiting.erase(waiting.begin());
            note.length = *ticks - note.start;
            if (note.length <= 0) return false;
        } else {
            return false;
        }
    }
    for (const auto& [note, waiting] : open) {
        if (!waiting.empty()) return false;
    }
    return true;
}

// A pattern of note lines, each placed at its start less `from` ticks.
void NoteDump::Pattern(const std::string& name, const std::vector<TickNote>& notes, int64_t from) {
    std::map<int32_t, int32_t> uses;
    int32_t velocity = SongSource::kDefaultVelocity;
    for (const TickNote& note : notes) {
        if (++uses[note.velocity] > uses[velocity]) velocity = note.velocity;
    }
    Line("");
    Line("pattern " + name);
    if (velocity != SongSource::kDefaultVelocity) Line("  velocity " + std::to_string(velocity));
    for (const TickNote& note : notes) {
        std::string line = "  note " + times.Position(note.start - from) + " " + NoteName::Format(note.note) + " " +
                           BeatTime::Make(note.length, kTicksPerWholeNote)->Text();
        if (note.velocity != velocity) line += " velocity " + std::to_string(note.velocity);
        Line(line);
    }
}

// One pattern per distinct bar of notes (a note belongs to the bar it
// starts in; it may ring past it), played where it occurs, with a run of
// equal bars as one play with "times". Returns the play lines.
std::vector<std::string> NoteDump::BarPatterns(size_t t, const std::vector<TickNote>& notes) {
    const int64_t perBar = times.TicksPerBar();
    std::vector<std::pair<int64_t, std::vector<TickNote>>> bars;  // bar index, its notes from the bar's start
    for (const TickNote& note : notes) {
        const int64_t bar = note.start / perBar;
        if (bars.empty() || bars.back().first != bar) bars.push_back({bar, {}});
        TickNote inBar = note;
        inBar.start -= bar * perBar;
        bars.back().second.push_back(inBar);
    }
    auto same = [](const std::vector<TickNote>& a, const std::vector<TickNote>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].note != b[i].note ||
                a[i].velocity != b[i].velocity) {
                return false;
            }
        }
        return true;
    };
    std::vector<const std::vector<TickNote>*> patterns;
    std::vector<std::string> plays;
    for (size_t i = 0; i < bars.size();) {
        size_t id = 0;
        while (id < patterns.size() && !same(*patterns[id], bars[i].second)) ++id;
        const std::string name = names.Free(names.Track(t) + "-" + std::to_string(id + 1));
        if (id == patterns.size()) {
            patterns.push_back(&bars[i].second);
            Pattern(name, bars[i].second, 0);
        }
        size_t run = 1;
        // A longer run takes several plays: one play repeats at most kMaxRepeats times.
        while (i + run < bars.size() && run < size_t(SongParser::kMaxRepeats) &&
               bars[i + run].first == bars[i].first + int64_t(run) && same(bars[i + run].second, bars[i].second)) {
            ++run;
        }
        std::string line = "  play " + name;
        if (bars[i].first != 0) line += " at " + std::to_string(bars[i].first + 1);
        if (run > 1) line += " times " + std::to_string(run);
        plays.push_back(line);
        i += run;
    }
    return plays;
}
