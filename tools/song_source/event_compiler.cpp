#include "tools/song_source/event_compiler.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/note_event.h"
#include "tools/song_source/quoted.h"

namespace {

// Keeps a runaway "times" from filling memory; far beyond any song.
constexpr size_t kMaxTrackEvents = size_t(1) << 22;

using OrderedEvent = EventCompiler::OrderedEvent;

// What one note event costs from the moment it is placed until the song
// plays, at most: its entry in the track's list while that is sorted (with
// room for as many again as the list grows), the event written, what the
// warnings keep of it, its bytes in the song data and the player's copy.
constexpr int64_t kEventBytes = 2 * int64_t(sizeof(OrderedEvent)) + int64_t(sizeof(SongModel::Event)) +
                                int64_t(sizeof(SongWarnings::Note)) + 7 + int64_t(sizeof(NoteEvent));

}  // namespace

// The notes of a pattern played on track, each as a start and a release.
bool EventCompiler::PlayEvents(const SongSource::Track& track, const SongSource::Play& play,
                               std::vector<OrderedEvent>* events) {
    const auto found = context->patternIndex.find(play.pattern);
    const SongSource::Pattern* pattern =
        found == context->patternIndex.end() ? nullptr : &context->song.patterns[found->second];
    if (!pattern)
        return context->Fail(play.place,
                             "no pattern named " + Quoted(play.pattern) + context->PatternGuess(play.pattern));
    for (int32_t k = 0; k < play.times && !pattern->notes.empty(); ++k) {
        std::optional<BeatTime> start = pattern->length.Times(BeatTime::Beats(k));
        if (start) start = start->Plus(play.at);
        for (const SongSource::Note& note : pattern->notes) {
            const int32_t pitch = note.note + play.transpose;
            if (pitch < 0 || pitch > 255) {
                return context->Fail(play.place, "transposing note " + std::to_string(note.note) + " by " +
                                                     std::to_string(play.transpose) + " gives " +
                                                     std::to_string(pitch) + ", outside 0..255");
            }
            // Swing moves the times of the grid, the pattern's from
            // its start, the track's from the song's.
            const std::optional<BeatTime> end = note.start.Plus(note.length);
            std::optional<BeatTime> on = start ? start->Plus(pattern->swing.Apply(note.start)) : std::nullopt;
            std::optional<BeatTime> off = start && end ? start->Plus(pattern->swing.Apply(*end)) : std::nullopt;
            if (on) on = track.swing.Apply(*on);
            if (off) off = track.swing.Apply(*off);
            // A note shorter than the swing it is moved by keeps its length.
            if (on && off && *off < *on) off = on->Plus(note.length);
            std::optional<int32_t> onSample =
                on ? on->ToSamples(context->song.tempo, context->song.sampleRate) : std::nullopt;
            std::optional<int32_t> offSample =
                off ? off->ToSamples(context->song.tempo, context->song.sampleRate) : std::nullopt;
            if (!onSample || !offSample) {
                return context->Fail(play.place, "this play reaches beyond what a song can hold (" +
                                                     std::to_string(INT32_MAX) + " samples)");
            }
            if (events->size() >= kMaxTrackEvents) {
                return context->Fail(
                    play.place, "too many notes in this track (more than " + std::to_string(kMaxTrackEvents / 2) + ")");
            }
            if (!context->Charge(2 * kEventBytes, play.place)) return false;
            events->push_back({*onSample, 1, {0, 0, uint8_t(pitch), uint8_t(note.velocity)}, play.place});
            events->push_back({*offSample, 0, {0, 1, uint8_t(pitch), 0}, play.place});
        }
    }
    return true;
}

bool EventCompiler::Events(size_t index, std::vector<SongModel::Event>* out) {
    const SongSource::Track& track = context->song.tracks[index];
    std::vector<OrderedEvent> events;
    for (const SongSource::Play& play : track.plays) {
        if (!PlayEvents(track, play, &events)) return false;
    }
    for (const SongSource::Event& event : track.events) {
        int64_t time = 0;
        if (!context->Samples(event.at, &time) || !context->Charge(kEventBytes, event.place)) return false;
        events.push_back(
            {time, 1, {0, uint8_t(event.kind), uint8_t(event.note), uint8_t(event.velocity)}, event.place});
    }
    std::stable_sort(events.begin(), events.end(), [](const OrderedEvent& a, const OrderedEvent& b) {
        return a.time != b.time ? a.time < b.time : a.rank < b.rank;
    });
    out->clear();
    for (OrderedEvent& event : events) {
        event.event.time = int32_t(event.time);
        out->push_back(event.event);
        context->facts[index].notes.push_back({event.time, event.event.kind, event.event.note, event.place});
    }
    return true;
}
