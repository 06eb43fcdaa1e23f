/*
 * Rebuilds a track's events from the names file's patterns and plays, so that those patterns and
 * plays can be written back as source wherever they reproduce the track exactly. CanPlay expands
 * every play of track t into note-on and note-off events with the same swing and sample timing as
 * the compiled track, then compares them with SameEvents. Patterns writes, once each, the patterns
 * used by the tracks marked in played and records their names in *reserved. Plays writes one
 * track's swing and play lines, and it expects source to be set and to hold plays for t, as
 * CanPlay ensures.
 */
#include "tools/song_source/play_dump.h"

#include <algorithm>
#include <optional>

#include "tools/song_source/note_name.h"

// The order matters: the same events in a different order count as different.
bool PlayDump::SameEvents(const std::vector<SongModel::Event>& a, const std::vector<SongModel::Event>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].time != b[i].time || a[i].kind != b[i].kind || a[i].note != b[i].note ||
            a[i].velocity != b[i].velocity) {
            return false;
        }
    }
    return true;
}

bool PlayDump::CanPlay(size_t t) const {
    // Needs a names file with plays and a swing entry for track t.
    if (!source || t >= source->plays.size() || t >= source->swings.size() || source->plays[t].empty()) {
        return false;
    }
    // The plays can give the track's events only if they give as many: a
    // names file that asks for billions (a hand-made one) is seen at once.
    const int64_t have = int64_t(song.tracks[t].events.size());
    // Each note gives two events per repetition; for example, a 3-note pattern played 4 times
    // gives 24 events, and that must equal the track's event count.
    int64_t count = 0;
    for (const SongNames::Play& play : source->plays[t]) {
        const SongNames::Pattern* pattern = FindPattern(play.pattern);
        if (!pattern) return false;
        count += 2 * int64_t(play.times) * int64_t(pattern->notes.size());
        if (play.times < 0 || count > have) return false;
    }
    if (count != have) return false;
    // The int64 is a rank that orders events falling on the same sample.
    std::vector<std::pair<int64_t, SongModel::Event>> events;  // with their ranks
    for (const SongNames::Play& play : source->plays[t]) {
        const SongNames::Pattern* pattern = FindPattern(play.pattern);
        if (!pattern || !Writable(*pattern) || !DumpTimes::OnTicks(play.at)) return false;
        for (int32_t k = 0; k < play.times; ++k) {
            // Repetition k starts k pattern lengths after play.at. An empty result leaves on and
            // off empty, which refuses the track below.
            std::optional<BeatTime> start = pattern->length.Times(BeatTime::Beats(k));
            if (start) start = start->Plus(play.at);
            const SongSource::Swing& trackSwing = source->swings[t];
            for (const SongNames::Note& note : pattern->notes) {
                const int32_t pitch = note.note + play.transpose;
                // As the compiler swings: the pattern's, then the track's.
                const std::optional<BeatTime> end = note.start.Plus(note.length);
                // The pattern's swing moves positions inside the pattern, and the track's swing
                // then moves the resulting absolute times.
                std::optional<BeatTime> on = start ? start->Plus(pattern->swing.Apply(note.start)) : std::nullopt;
                std::optional<BeatTime> off = start && end ? start->Plus(pattern->swing.Apply(*end)) : std::nullopt;
                if (on) on = trackSwing.Apply(*on);
                if (off) off = trackSwing.Apply(*off);
                // If swing pulls the release before the start, the release is placed the note's
                // unswung length after the swung start.
                if (on && off && *off < *on) off = on->Plus(note.length);
                const std::optional<int32_t> onSample = on ? on->ToSamples(song.tempo, song.sampleRate) : std::nullopt;
                const std::optional<int32_t> offSample =
                    off ? off->ToSamples(song.tempo, song.sampleRate) : std::nullopt;
                // A transposed pitch outside 0..255, or a time that gives no sample, means the
                // plays cannot give this track.
                if (pitch < 0 || pitch > 255 || !onSample || !offSample) return false;
                // Releases before starts at one sample, as the compiler orders them.
                events.push_back({1, {*onSample, 0, uint8_t(pitch), uint8_t(note.velocity)}});
                events.push_back({0, {*offSample, 1, uint8_t(pitch), 0}});
            }
        }
    }
    // The sort is by sample, then by rank, and stability keeps the order of generation among equal
    // keys; for example, a release and a start at sample 4800 come out release first.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.second.time != b.second.time ? a.second.time < b.second.time : a.first < b.first;
    });
    std::vector<SongModel::Event> played;
    for (const auto& [rank, event] : events) played.push_back(event);
    return SameEvents(played, song.tracks[t].events);
}

// A linear search by name that returns the first pattern of that name.
const SongNames::Pattern* PlayDump::FindPattern(const std::string& name) const {
    for (const SongNames::Pattern& pattern : source->patterns) {
        if (pattern.name == name) return &pattern;
    }
    return nullptr;
}

// The source parser refuses a zero pattern length, and every note must start on a tick with a
// nonzero length.
bool PlayDump::Writable(const SongNames::Pattern& pattern) {
    if (pattern.length.IsZero()) return false;
    for (const SongNames::Note& note : pattern.notes) {
        if (!DumpTimes::OnTicks(note.start) || note.length.IsZero()) return false;
    }
    return true;
}

void PlayDump::Patterns(const std::vector<bool>& played, std::set<std::string>* reserved, std::string* out) const {
    if (!source) return;
    auto write = [out](const std::string& text) { *out += text + "\n"; };
    // Gathers the names used by any played track, so each pattern is written once, in the source's
    // order, however many plays use it.
    std::set<std::string> used;
    for (size_t t = 0; t < played.size(); ++t) {
        if (!played[t]) continue;
        for (const SongNames::Play& play : source->plays[t]) used.insert(play.pattern);
    }
    for (const SongNames::Pattern& pattern : source->patterns) {
        if (used.count(pattern.name) == 0) continue;
        reserved->insert(pattern.name);
        write("");
        write("pattern " + pattern.name);
        if (!pattern.swing.delay.IsZero()) write("  " + SwingLine(pattern.swing));
        // The length is written in bars when it is a whole number of them: 8 beats in 4 beats per
        // bar gives 8/4 = 2 bars, while 6 beats gives 3/2 and stays "6 beats".
        const std::optional<BeatTime> bars =
            BeatTime::Make(pattern.length.numerator, pattern.length.denominator * times.beatsPerBar);
        write(bars && bars->denominator == 1 ? "  length " + bars->Text() + " bars"
                                             : "  length " + pattern.length.Text() + " beats");
        // Note lengths in beats are written as note values by dividing by 4; for example, 1/2 beat
        // gives 1/8. The velocity is written only when it is not the default.
        for (const SongNames::Note& note : pattern.notes) {
            std::string line = "  note " + times.Position(DumpTimes::TicksOf(note.start)) + " " +
                               NoteName::Format(note.note) + " " +
                               BeatTime::Make(note.length.numerator, note.length.denominator * 4)->Text();
            if (note.velocity != SongSource::kDefaultVelocity) line += " velocity " + std::to_string(note.velocity);
            write(line);
        }
    }
}

// "swing 75 1/16": where the off-beat step lands, in percent of the pair
// (50 + 50 × delay / step), the step as a note value.
std::string PlayDump::SwingLine(const SongSource::Swing& swing) {
    // perStep is 50 divided by the step in beats. A delay of 1/8 beat with a step of 1/4 gives 1/8
    // × 200 = 25, so the percent is 75 and the step is written as 1/16.
    const std::optional<BeatTime> perStep = BeatTime::Make(swing.step.denominator * 50, swing.step.numerator);
    const std::optional<BeatTime> over = perStep ? swing.delay.Times(*perStep) : std::nullopt;
    const std::optional<BeatTime> percent = over ? over->Plus(BeatTime::Beats(50)) : std::nullopt;
    const std::optional<BeatTime> step = BeatTime::Make(swing.step.numerator, swing.step.denominator * 4);
    // Where any of this arithmetic gives nothing, 50 or 1/16 is written in its place.
    return "swing " + (percent ? percent->Text() : "50") + " " + (step ? step->Text() : "1/16");
}

std::vector<std::string> PlayDump::Plays(size_t t) const {
    std::vector<std::string> plays;
    // A track swing line is written only when its delay is not zero.
    if (!source->swings[t].delay.IsZero()) plays.push_back("  " + SwingLine(source->swings[t]));
    for (const SongNames::Play& play : source->plays[t]) {
        std::string line = "  play " + play.pattern;
        if (!play.at.IsZero()) {
            const int64_t ticks = DumpTimes::TicksOf(play.at);
            // A start on a bar line is written as a bar number from 1; for example, ticks equal to
            // two bars give "at 3". Any other start is written as a position.
            line += " at " + (ticks % times.TicksPerBar() == 0 ? std::to_string(ticks / times.TicksPerBar() + 1)
                                                               : times.Position(ticks));
        }
        // A times of 1 and a transpose of 0 are left out.
        if (play.times != 1) line += " times " + std::to_string(play.times);
        if (play.transpose != 0) line += " transpose " + std::to_string(play.transpose);
        plays.push_back(line);
    }
    return plays;
}
