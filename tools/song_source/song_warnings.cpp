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

#include "tools/song_source/note_name.h"

namespace {

using Place = SongSource::Place;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "bar 3 beat 2" (beat with a decimal when between beats) for a sample.
std::string Where(const SongSource& song, int64_t samples) {
    const double beats = double(samples) / song.sampleRate * song.tempo / 60.0;
    const int64_t bar = int64_t(std::floor(beats / song.beatsPerBar));
    const double beat = beats - double(bar) * song.beatsPerBar + 1.0;
    char text[64];
    if (std::fabs(beat - std::nearbyint(beat)) < 1e-6) {
        std::snprintf(text, sizeof text, "bar %lld beat %.0f", static_cast<long long>(bar + 1), beat);
    } else {
        std::snprintf(text, sizeof text, "bar %lld beat %.2f", static_cast<long long>(bar + 1), beat);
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
            Warn(song.tracks[t].place, "output", "track " + Quoted(song.tracks[t].name) +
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
                    const std::optional<BeatTime> bars = BeatTime::Make(
                        pattern.length.numerator, pattern.length.denominator * song.beatsPerBar);
                    if (bars && bars->denominator == 1) continue;
                    Warn(play.place, "bars", "pattern " + Quoted(pattern.name) + " is " + pattern.length.Text() +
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
        // Overlaps: a note that starts while the same note still sounds.
        std::map<int32_t, std::pair<int64_t, int32_t>> sounding;  // note -> (start, open count)
        size_t starts = 0;
        for (const SongWarnings::Note& note : track.notes) {
            if (note.kind == 1) {
                auto it = sounding.find(note.note);
                if (it != sounding.end() && --it->second.second <= 0) sounding.erase(it);
                continue;
            }
            if (note.kind != 0) continue;
            ++starts;
            if (note.time >= sampleCount) {
                Warn(note.place, "late", "a note starts after the song's end (" + Where(song, note.time) +
                                     "; the song ends at " + Where(song, sampleCount) + "): it is never heard");
            }
            auto [it, fresh] = sounding.try_emplace(note.note, note.time, 0);
            if (!fresh) {
                const std::string name = NoteName::Format(note.note);
                if (it->second.first == note.time) {
                    Warn(note.place, "duplicate", "duplicated note: " + name + " starts twice at " + Where(song, note.time) +
                                         " on track " + Quoted(source.name));
                } else {
                    Warn(note.place, "overlap", "overlapping notes: " + name + " starts at " + Where(song, note.time) +
                                         " on track " + Quoted(source.name) + " while the one from " +
                                         Where(song, it->second.first) + " still sounds");
                }
                it->second.first = note.time;
            }
            ++it->second.second;
        }
        for (size_t p = 0; p < track.pointTimes.size(); ++p) {
            if (track.pointTimes[p] <= sampleCount) continue;
            Warn(track.pointPlaces[p], "late point", "an automation point after the song's end (" +
                                           Where(song, track.pointTimes[p]) + "; the song ends at " +
                                           Where(song, sampleCount) + ")");
        }
        if (track.hasSideChainInput && !track.compressorListens) {
            Warn(track.sideChainPlace, "side-chain", "a side-chain input, but no compressor of track " + Quoted(source.name) +
                                           " listens to it (add a compressor with \"sideChain = on\")");
        }
        if (starts > 0 && track.instrument < 0) {
            Warn(track.notes.front().place, "no instrument", "notes on track " + Quoted(source.name) +
                                                ", which has no instrument to play them (fm, subtractive or "
                                                "sampler)");
        }
        if (starts == 0 && track.instrument >= 0) {
            const SongSource::Device& device = source.devices[size_t(track.instrument)];
            Warn(device.place, "silent", "the instrument " + Quoted(device.name) + " of track " + Quoted(source.name) +
                                   " never plays: the track has no notes");
        }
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
