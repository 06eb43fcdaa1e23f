/*
 * Builds a MidiFile from a SongModel at the song's single tempo. Each song track holding starts or
 * releases becomes a MIDI track on a channel of its own. Every event gets a tick from TickFor,
 * which checks it against a MidiClock built with the same division, rounded tempo and rate. What
 * MIDI cannot hold is counted in Counts and reported once per kind at the end.
 */
#include "tools/song_source/midi_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/song_source/midi_clock.h"

namespace {

// The tick for sample: one that MidiClock turns back into it, on the grid
// of 96 a beat if one is; false if no tick does (a tick longer than a sample).
bool TickFor(int32_t sample, int32_t microsecondsPerBeat, int32_t sampleRate, const MidiClock& clock, int64_t* tick) {
    // kGrid is 341 ticks: one step of the song's 96-a-beat grid.
    constexpr int64_t kGrid = MidiExport::kDivision / 96;
    // The exact tick is sample x division x 10^6 / (microseconds a beat x rate). At 44100 Hz and
    // 500000 microseconds a beat, sample 44100 comes to tick 65472, two beats.
    const Int128 exact = Int128(sample) * MidiExport::kDivision * 1'000'000;
    const Int128 perTick = Int128(microsecondsPerBeat) * sampleRate;
    // The grid is tried first, by rounding to the nearest multiple of 341. It is kept only if the
    // clock gives the same sample back.
    const int64_t grid = int64_t(MidiClock::RoundHalfEven(exact, perTick * kGrid)) * kGrid;
    if (clock.Samples(grid) == sample) {
        *tick = grid;
        return true;
    }
    *tick = int64_t(MidiClock::RoundHalfEven(exact, perTick));
    return clock.Samples(*tick) == sample;
}

struct Counts {
    int64_t highNotes = 0, loudVelocities = 0, silentStarts = 0, otherKinds = 0, rounded = 0;
};

// Only counts above zero produce a line.
void Report(const Counts& counts, std::vector<std::string>* reports) {
    auto say = [&](int64_t count, const std::string& what) {
        if (count > 0) reports->push_back(std::to_string(count) + " " + what);
    };
    say(counts.highNotes, "events of notes above 127 (G9), which MIDI has not, left out");
    say(counts.loudVelocities, "velocities above 127 written as 127");
    say(counts.silentStarts, "notes started at velocity 0 (in MIDI a release) written at velocity 1");
    say(counts.otherKinds, "events of kinds other than start and release, left out");
    say(counts.rounded,
        "events between two ticks (at this tempo and rate a tick is longer than a sample), put on the "
        "nearest: they may come back a sample off");
}

}  // namespace

MidiFile MidiExport::Export(const SongModel& song, std::span<const std::string> trackNames, int32_t beatsPerBar,
                            std::vector<std::string>* reports) {
    MidiFile file;
    file.division = kDivision;
    file.beatsPerBar = beatsPerBar;
    // The tempo is clamped to at least 1 before dividing. The microseconds a beat are rounded to
    // nearest: 120 bpm gives 500000.
    const int32_t tempo = std::max(song.tempo, 1);
    const int32_t microseconds = (60'000'000 + tempo / 2) / tempo;
    file.tempos.push_back({0, microseconds});
    // The clock uses the rounded tempo that is written, so TickFor checks against the times the
    // file itself will give.
    const MidiClock clock(kDivision, microseconds, song.sampleRate);
    Counts counts;
    int32_t channelCount = 0;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const SongModel::Track& songTrack = song.tracks[t];
        // A track with no event of kind 0 (start) or 1 (release) gets no MIDI track and uses up no
        // channel.
        if (std::none_of(songTrack.events.begin(), songTrack.events.end(),
                         [](const SongModel::Event& event) { return event.kind <= 1; })) {
            continue;
        }
        // Channels 1..16 in turn, passing over 10 (drums in General MIDI).
        const int32_t channel = channelCount % 15 < 9 ? channelCount % 15 : channelCount % 15 + 1;
        ++channelCount;
        MidiFile::Track& track = file.tracks.emplace_back();
        // A missing name falls back to "track" plus the song's track index.
        track.name = t < trackNames.size() ? trackNames[t] : "track" + std::to_string(t);
        for (const SongModel::Event& event : songTrack.events) {
            if (event.kind > 1 || event.note > 127) {
                ++(event.kind > 1 ? counts.otherKinds : counts.highNotes);
                continue;
            }
            int64_t tick = 0;
            // An event with no exact tick is still written, on the nearest one.
            if (!TickFor(event.time, microseconds, song.sampleRate, clock, &tick)) ++counts.rounded;
            uint8_t velocity = uint8_t(std::min<int32_t>(event.velocity, 127));
            if (event.velocity > 127) ++counts.loudVelocities;
            // In MIDI a note-on at velocity 0 reads as a release, so a start is raised to 1.
            if (event.kind == 0 && velocity == 0) {
                velocity = 1;
                ++counts.silentStarts;
            }
            const uint8_t status = uint8_t((event.kind == 0 ? 0x90 : 0x80) | channel);
            track.events.push_back({tick, status, event.note, velocity});
        }
        // A stable sort keeps events on one tick in song order, so a release followed by a start
        // stays that way.
        std::stable_sort(track.events.begin(), track.events.end(),
                         [](const MidiFile::Event& a, const MidiFile::Event& b) { return a.tick < b.tick; });
    }
    // Every track ends where the song does, so that its length comes back.
    int64_t end = 0;
    // The length in seconds is clamped to 0..1e7 and then capped to int32 samples. The result of
    // TickFor is ignored here, so the end tick may be a sample off.
    const int64_t length = std::llround((song.length > 0 ? std::min(song.length, 1e7) : 0.0) * song.sampleRate);
    TickFor(int32_t(std::min<int64_t>(length, INT32_MAX)), microseconds, song.sampleRate, clock, &end);
    for (MidiFile::Track& track : file.tracks) {
        // A track never ends before its last event.
        track.endTick = std::max(end, track.events.empty() ? 0 : track.events.back().tick);
    }
    Report(counts, reports);
    return file;
}
