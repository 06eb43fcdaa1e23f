#include "tools/song_source/song_warnings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "dsp/curves.h"
#include "tools/song_source/beat_time.h"
#include "tools/song_source/note_name.h"
#include "tools/song_source/quoted.h"

namespace {

using Place = SongSource::Place;

// "bar 3 beat 2", or "bar 3 beat 2.50" between beats, for a sample. A sample
// that a position on the tick grid lands on is named by that position, so a
// bar line reads as beat 1 of its bar at any tempo, even where rounding to
// whole samples put it a fraction of a sample early.
std::string Where(const SongSource& song, int64_t samples) {
    const int64_t beatsPerBar = song.beatsPerBar;
    int64_t hundredths = 0;  // of a beat, from the song's start
    int64_t ticksPerBar = BeatTime::kTicksPerBeat * beatsPerBar;
    if (const std::optional<int64_t> ticks = BeatTime::TicksForSamples(samples, song.tempo, song.sampleRate)) {
        const int64_t bar = *ticks / ticksPerBar;
        const int64_t inBar = *ticks % ticksPerBar;
        const int64_t beat = inBar / BeatTime::kTicksPerBeat;
        const int64_t tick = inBar % BeatTime::kTicksPerBeat;
        // A tick off the beat is at least 1/96 of a beat: two decimals show it
        // (rounded, but never to a whole beat).
        const int64_t fraction = std::clamp<int64_t>((tick * 100 + 48) / 96, tick > 0 ? 1 : 0, 99);
        hundredths = (bar * beatsPerBar + beat) * 100 + fraction;
    } else {
        hundredths = int64_t(std::nearbyint(double(samples) / song.sampleRate * song.tempo / 60.0 * 100.0));
    }
    const int64_t bar = hundredths / (100 * beatsPerBar);
    const int64_t inBar = hundredths % (100 * beatsPerBar);
    char text[64];
    if (inBar % 100 == 0) {
        std::snprintf(text, sizeof text, "bar %lld beat %lld", static_cast<long long>(bar + 1),
                      static_cast<long long>(inBar / 100 + 1));
    } else {
        std::snprintf(text, sizeof text, "bar %lld beat %lld.%02lld", static_cast<long long>(bar + 1),
                      static_cast<long long>(inBar / 100 + 1), static_cast<long long>(inBar % 100));
    }
    return text;
}

class Finder {
public:
    Finder(const SongSource& song, const std::vector<SongWarnings::Track>& tracks, int64_t sampleCount)
        : song(song), tracks(tracks), sampleCount(sampleCount) {}

    std::vector<SourceError> Run() {
        Outputs();
        Patterns();
        for (size_t t = 0; t < tracks.size(); ++t) Track(t);
        std::stable_sort(warnings.begin(), warnings.end(), [](const SourceError& a, const SourceError& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        return warnings;
    }

private:
    // One warning of a kind for a place: a pattern played many times says it
    // once.
    void Warn(Place place, const char* kind, const std::string& message) {
        if (!said.insert({place.line, place.column, kind}).second) return;
        warnings.push_back({place.line, place.column, "warning: " + message});
    }

    // A track reaches the output if the master takes it, directly or
    // through tracks that reach it (a side-chain feed counts: it is heard
    // in what it ducks).
    void Outputs() {
        std::vector<bool> reaches(tracks.size(), false);
        if (!reaches.empty()) reaches.back() = true;
        for (size_t t = tracks.size(); t-- > 0;) {
            if (!reaches[t]) continue;
            for (const int32_t source : tracks[t].inputSources) reaches[size_t(source)] = true;
        }
        for (size_t t = 0; t + 1 < tracks.size(); ++t) {
            if (reaches[t]) continue;
            Warn(song.tracks[t].place, "output",
                 "track " + Quoted(song.tracks[t].name) +
                     " reaches no output: no track on the way to the master (the last "
                     "track) takes it; add \"input " +
                     song.tracks[t].name + "\" to the master or to a track that reaches it");
        }
    }

    // A pattern played several times in a row repeats at its length; one
    // that is not whole bars moves off the bar lines.
    void Patterns() {
        std::unordered_map<std::string_view, const SongSource::Pattern*> byName;
        for (const SongSource::Pattern& pattern : song.patterns) byName.emplace(pattern.name, &pattern);
        for (const SongSource::Track& track : song.tracks) {
            for (const SongSource::Play& play : track.plays) {
                if (play.times < 2) continue;
                if (const auto found = byName.find(play.pattern); found != byName.end()) {
                    const SongSource::Pattern& pattern = *found->second;
                    const std::optional<BeatTime> bars =
                        BeatTime::Make(pattern.length.numerator, pattern.length.denominator * song.beatsPerBar);
                    if (bars && bars->denominator == 1) continue;
                    Warn(play.place, "bars",
                         "pattern " + Quoted(pattern.name) + " is " + pattern.length.Text() +
                             " beats long, not whole bars of " + std::to_string(song.beatsPerBar) +
                             ": its repeats start off the bar lines (give it \"length N bars\" if "
                             "that is not meant)");
                }
            }
        }
    }

    void Track(size_t t) {
        const SongWarnings::Track& track = tracks[t];
        const SongSource::Track& source = song.tracks[t];
        const size_t starts = Notes(track, source);
        if (track.pitched) StuckNotes(track, source);
        LatePoints(track);
        SideChain(track, source);
        Devices(track, source, starts);
        Routes(track, source);
    }

    // Sound that comes into an instrument's track is replaced by the
    // instrument; the same track routed twice into one track (two inputs,
    // two sends, or an input and a send) adds up to twice its level.
    void Routes(const SongWarnings::Track& track, const SongSource::Track& source) {
        for (size_t i = 0; i < track.routes.size(); ++i) {
            const SongWarnings::Track::Route& route = track.routes[i];
            if (route.firstChannel >= 2) continue;  // a side-chain feed only
            const std::string from = Quoted(song.tracks[size_t(route.source)].name);
            if (track.instrument >= 0) {
                Warn(route.place, "into instrument",
                     "track " + Quoted(source.name) + " plays an instrument, which replaces the sound that comes in: " +
                         from + " is not heard through it; route it to a track without an instrument (a bus)");
            }
            for (size_t j = 0; j < i; ++j) {
                const SongWarnings::Track::Route& before = track.routes[j];
                if (before.source != route.source || before.firstChannel >= 2) continue;
                Warn(route.place, "doubled",
                     from + " already reaches " + Quoted(source.name) + " (line " + std::to_string(before.place.line) +
                         "): the two add up, twice its level at equal gains; keep one");
                break;
            }
        }
    }

    // Each note start: its pitch, a start at or after the song's end, and
    // on a synth overlaps (a note that starts while the same note still
    // sounds).
    // Returns how many notes start.
    size_t Notes(const SongWarnings::Track& track, const SongSource::Track& source) {
        std::map<int32_t, int64_t> sounding;  // note -> its latest start
        struct Late {
            int64_t first = 0;
            int64_t last = 0;
            int32_t count = 0;
        };
        std::map<std::pair<int32_t, int32_t>, Late> lost;  // notes at or past the end, by the line that placed them
        size_t starts = 0;
        for (const SongWarnings::Note& note : track.notes) {
            if (note.kind == 1) {
                sounding.erase(note.note);  // a release ends every voice of its note
                continue;
            }
            if (note.kind != 0) continue;
            ++starts;
            if (track.pitched) Pitch(note, track, source);
            if (note.time >= sampleCount) {
                Late& late = lost[{note.place.line, note.place.column}];
                if (late.count++ == 0) late.first = note.time;
                late.last = note.time;
            }
            auto [it, fresh] = sounding.try_emplace(note.note, note.time);
            if (!fresh) {
                const std::string name = NoteName::Format(note.note);
                if (it->second == note.time) {
                    Warn(note.place, "duplicate",
                         "duplicated note: " + name + " starts twice at " + Where(song, note.time) + " on track " +
                             Quoted(source.name));
                } else if (track.pitched) {  // a sampler plays each start through, whatever the release
                    Warn(note.place, "overlap",
                         "overlapping notes: " + name + " starts at " + Where(song, note.time) + " on track " +
                             Quoted(source.name) + " while the one from " + Where(song, it->second) + " still sounds");
                }
                it->second = note.time;
            }
        }
        for (const auto& [where, late] : lost)
            LateNotes(Place{where.first, where.second}, late.first, late.last, late.count);
        return starts;
    }

    // Notes a line places at or after the song's end: the first, and how
    // many more up to the last.
    void LateNotes(Place place, int64_t first, int64_t last, int32_t count) {
        std::string message = first == sampleCount ? "a note starts where the song ends (" + Where(song, first) + ")"
                                                   : "a note starts after the song's end (" + Where(song, first) +
                                                         "; the song ends at " + Where(song, sampleCount) + ")";
        if (count > 1) {
            message += " and " + std::to_string(count - 1) + " more from this line, up to " + Where(song, last) +
                       ": they are never heard";
        } else {
            message += ": it is never heard";
        }
        Warn(place, "late", message);
    }

    // A release ends every voice of its note: a note started after its
    // pitch's last release sounds to the end on a synth.
    void StuckNotes(const SongWarnings::Track& track, const SongSource::Track& source) {
        std::map<int32_t, const SongWarnings::Note*> unreleased;  // note -> its last start
        for (const SongWarnings::Note& note : track.notes) {
            if (note.kind == 0) unreleased[note.note] = &note;
            if (note.kind == 1) unreleased.erase(note.note);
        }
        for (const auto& [pitch, note] : unreleased) {
            const std::string name = NoteName::Format(pitch);
            Warn(note->place, "stuck",
                 "a stuck note: " + name + " starts at " + Where(song, note->time) + " on track " +
                     Quoted(source.name) +
                     " and nothing releases it, so it sounds to the end (add \"event POSITION "
                     "off " +
                     name + "\")");
        }
    }

    void LatePoints(const SongWarnings::Track& track) {
        for (size_t p = 0; p < track.pointTimes.size(); ++p) {
            if (track.pointTimes[p] <= sampleCount) continue;
            Warn(track.pointPlaces[p], "late point",
                 "an automation point after the song's end (" + Where(song, track.pointTimes[p]) +
                     "; the song ends at " + Where(song, sampleCount) + ")");
        }
    }

    // A side-chain feed nobody listens to, or a compressor listening to none.
    void SideChain(const SongWarnings::Track& track, const SongSource::Track& source) {
        if (track.hasSideChainInput && !track.compressorListens) {
            Warn(track.sideChainPlace, "side-chain",
                 "a side-chain input, but no compressor of track " + Quoted(source.name) +
                     " listens to it (add a compressor with \"sideChain = on\")");
        }
        if (track.listening >= 0 && !track.hasSideChainInput) {
            const SongSource::Device& device = source.devices[size_t(track.listening)];
            Warn(device.place, "deaf",
                 "the compressor " + Quoted(device.name) + " of track " + Quoted(source.name) +
                     " listens to the side-chain (sideChain = on), but the track has no side-chain "
                     "input, so it never compresses (add \"sidechain TRACK\", or sideChain = off)");
        }
    }

    // Samplers without a recording, notes without an instrument, and an
    // instrument without notes (starts: how many notes start).
    void Devices(const SongWarnings::Track& track, const SongSource::Track& source, size_t starts) {
        for (const int32_t sampler : track.emptySamplers) {
            const SongSource::Device& device = source.devices[size_t(sampler)];
            Warn(device.place, "empty sampler",
                 "the sampler " + Quoted(device.name) + " of track " + Quoted(source.name) +
                     " has no recording and is silent (give it \"sample = FILE.wav\")");
        }
        if (starts > 0 && track.instrument < 0) {
            Warn(track.notes.front().place, "no instrument",
                 "notes on track " + Quoted(source.name) +
                     ", which has no instrument to play them (fm, subtractive or "
                     "sampler)");
        }
        if (starts == 0 && track.instrument >= 0) {
            const SongSource::Device& device = source.devices[size_t(track.instrument)];
            Warn(device.place, "silent",
                 "the instrument " + Quoted(device.name) + " of track " + Quoted(source.name) +
                     " never plays: the track has no notes");
        }
    }

    // A pitch outside hearing, or one the sample rate cannot hold.
    void Pitch(const SongWarnings::Note& note, const SongWarnings::Track& track, const SongSource::Track& source) {
        const double hz = NoteToFrequency(double(note.note) + track.pitchUp) * track.ratio;
        const double nyquist = song.sampleRate / 2.0;
        char frequency[32];
        std::snprintf(frequency, sizeof frequency, hz < 100.0 ? "%.1f Hz" : "%.0f Hz", hz);
        const bool tuned = track.pitchUp != 0.0 || track.ratio != 1.0;
        const std::string what = NoteName::Format(note.note) + " (note " + std::to_string(note.note) + ", " +
                                 (tuned ? "heard at " : "") + frequency +
                                 (tuned ? " as the synth's pitchOffset, detune and tuning move it" : "") +
                                 ") on track " + Quoted(source.name);
        if (hz >= nyquist) {
            Warn(note.place, "pitch",
                 what + " lies above half the sample rate (" + NumberText(nyquist) +
                     " Hz): it aliases to another pitch; transpose it down");
        } else if (const double top = NoteToFrequency(double(note.note) + track.pitchUp) * track.sidebands.top;
                   top >= nyquist) {
            Warn(note.place, "sidebands",
                 Sidebands(note, track, source, top) + " pass half the sample rate (" + NumberText(nyquist) +
                     " Hz): they fold back as partials at other pitches; lower modDepth, the feedback or the "
                     "modulator's ratio (op1Ratio), or transpose it down");
        } else if (hz > SongWarnings::kHighestHeard) {
            Warn(note.place, "pitch", what + " lies above what anyone hears (20 kHz); transpose it down");
        } else if (hz < SongWarnings::kLowestHeard) {
            Warn(note.place, "pitch", what + " lies below what anyone hears (20 Hz); transpose it up");
        }
    }
    // "C7 (note 96, fm sidebands up to 9000 Hz: carrier 2093 Hz, modulator
    // 2093 Hz at index 3.3) on track ..."
    std::string Sidebands(const SongWarnings::Note& note, const SongWarnings::Track& track,
                          const SongSource::Track& source, double top) const {
        const FmSidebands& sidebands = track.sidebands;
        const double hz = NoteToFrequency(double(note.note) + track.pitchUp);
        char text[160];
        std::snprintf(text, sizeof text, "fm sidebands up to %.0f Hz: carrier %.0f Hz, modulator %.0f Hz at index %.1f",
                      top, hz * sidebands.carrier, hz * sidebands.modulator, sidebands.index);
        return NoteName::Format(note.note) + " (note " + std::to_string(note.note) + ", " + text + ") on track " +
               Quoted(source.name);
    }
    static std::string NumberText(double hz) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", hz);
        return text;
    }

    const SongSource& song;
    const std::vector<SongWarnings::Track>& tracks;
    int64_t sampleCount;
    std::vector<SourceError> warnings;
    std::set<std::tuple<int32_t, int32_t, std::string>> said;
};

}  // namespace

std::vector<SourceError> SongWarnings::Find(const SongSource& song, const std::vector<Track>& tracks,
                                            int64_t sampleCount) {
    return Finder(song, tracks, sampleCount).Run();
}
