/*
 * Converts a parsed MIDI file into song source text in one pass of an Importer. Run first checks
 * the mappings against the default instrument's parameters and takes the tempo and bar length from
 * the file's first tempo and time signature. MakeTracks then creates one SongTrack per MIDI track
 * and channel that has notes. Track walks each MIDI track, turning ticks into samples through
 * MidiClock and appending note lines and automation points to those SongTracks, while counters
 * gather what the song cannot hold. Header, Devices, LeftOver and the master track then write the
 * source in that order, and Report turns the counters into messages.
 */
#include "tools/song_source/midi_import.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "devices/device_type.h"
#include "engine/create_device.h"
#include "engine/device_types.h"
#include "tools/song_source/beat_time.h"
#include "tools/song_source/closest_name.h"
#include "tools/song_source/midi_clock.h"
#include "tools/song_source/note_name.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/preset_chains.h"

namespace {

// Status kinds as the high four bits of a status byte; the low four bits are the channel.
constexpr int32_t kNoteOff = 0x80, kNoteOn = 0x90, kPolyAftertouch = 0xa0, kController = 0xb0, kProgram = 0xc0,
                  kChannelAftertouch = 0xd0, kBend = 0xe0;

// One track of the song: the notes of one channel of one MIDI track.
struct SongTrack {
    std::string name;
    std::string origin;  // "MIDI track 2 "Piano", channel 1"
    int32_t channel = 0;
    std::string lines;  // its events, written out
    // Indexed by note number 0..127: how many starts of that note still wait for a release. Note
    // keeps it, and Track counts the nonzero entries as unreleased at the end.
    std::array<int32_t, 128> sounding{};
    // Per mapping of its channel: the automation's points, and the last value.
    std::map<size_t, std::string> automations;
    // Keyed like automations, by index into options.mappings; Controller compares against it to
    // skip repeated values and to write the hold point before a jump.
    std::map<size_t, float> lastValue;
};

// Used once per import: it keeps references to the file and options, so both must outlive it, and
// its counters and name set start empty only in a new Importer.
class Importer {
public:
    Importer(const MidiFile& file, const MidiImport::Options& options, std::string* error)
        : file(file), options(options), clock(file, options.sampleRate), error(error) {}

    bool Run(std::string* source, std::vector<std::string>* reports);

private:
    bool CheckMappings();
    bool MakeTracks();
    bool Track(size_t midiTrack);
    void Note(SongTrack& track, const MidiFile::Event& event, int32_t sample);
    void Controller(SongTrack* track, const MidiFile::Event& event, int32_t sample);
    std::string Position(int32_t sample) const;
    std::string Header() const;
    void Report(std::vector<std::string>* reports) const;
    std::string UniqueName(std::string name);
    bool Devices(const SongTrack& track, PresetChains* chains, std::string* source, std::vector<std::string>* reports);
    void LeftOver(const PresetChains& chains, std::string* source, std::vector<std::string>* reports);

    const MidiFile& file;
    const MidiImport::Options& options;
    MidiClock clock;
    std::string* error;
    // 120 bpm matches the 500000 microseconds per beat that MIDI assumes without a tempo event;
    // Run replaces it from the file's first tempo.
    int32_t tempo = 120;
    int32_t beatsPerBar = 4;
    // The latest sample of any note, controller or bend event over all tracks; Header uses it to
    // size the song.
    int32_t lastSample = 0;
    int64_t endSample = 0;  // of the last end of track
    std::vector<SongTrack> tracks;
    std::vector<std::vector<SongTrack*>> trackOf;  // per MIDI track, per channel (null: no notes)
    // Every name handed out by UniqueName, plus the tracks LeftOver adds, so no two tracks of the
    // source share a name.
    std::set<std::string> names;
    // What the song cannot hold, counted.
    std::set<int32_t> velocities;
    int64_t noteCount = 0, aftertouch = 0, programs = 0, restarted = 0, strayReleases = 0, unreleased = 0;
    int64_t mappedWithoutNotes = 0;
    std::map<std::pair<int32_t, int32_t>, int64_t> unmapped;  // (channel, controller) -> count
};

// Letters, digits, _ and -, starting with a letter or _: a name a source takes.
std::string Sanitised(const std::string& text) {
    // Each run of other characters becomes a single '-', never a leading one. For example, "2nd
    // Piano!" gives "2nd-Piano-", then "2nd-Piano" once the trailing '-' is dropped, then
    // "t2nd-Piano" because it starts with a digit.
    std::string name;
    for (const char c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (word) {
            name += c;
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name = "t" + name;
    return name.substr(0, 40);
}

// An empty sanitised label falls back to the 1-based track number. Channels are added only when
// the track is split, so label "Piano", track index 1, channel 0 and split give "Piano-ch1".
std::string MidiImportName(const std::string& text, size_t midiTrack, int32_t channel, bool split) {
    std::string name = Sanitised(text);
    if (name.empty()) name = "track" + std::to_string(midiTrack + 1);
    return split ? name + "-ch" + std::to_string(channel + 1) : name;
}

std::string Importer::UniqueName(std::string name) {
    // "master" is the name of the track written last, so a MIDI track with that name moves aside
    // to "master-1".
    if (name == "master") name = "master-1";
    std::string unique = name;
    // The suffix always goes on the original name: if "bass" and "bass-2" are taken, the result is
    // "bass-3", not "bass-2-2".
    for (int32_t n = 2; names.count(unique) != 0; ++n) unique = name + "-" + std::to_string(n);
    names.insert(unique);
    return unique;
}

bool Importer::CheckMappings() {
    // Any instrument other than "fm" is checked as the subtractive synth, which is also what
    // Devices writes for tracks without a preset instrument.
    const DeviceType type = options.instrument == "fm" ? DeviceType::FmSynth : DeviceType::SubtractiveSynth;
    std::vector<std::string_view> candidates;
    for (const ParameterDescription& parameter : DeviceParameters(int32_t(type))) candidates.push_back(parameter.name);
    std::set<std::pair<int32_t, std::string>> moved;
    for (const MidiMapping& mapping : options.mappings) {
        if (std::find(candidates.begin(), candidates.end(), mapping.parameter) == candidates.end()) {
            const std::string closest = ClosestName::Find(mapping.parameter, candidates);
            *error = "the " + options.instrument + " instrument has no parameter \"" + mapping.parameter + "\"" +
                     (closest.empty() ? " (songtool parameters lists them)" : "; did you mean \"" + closest + "\"?");
            return false;
        }
        // Two mappings may share a controller, but not a channel and parameter: two sources moving
        // one parameter on one channel are refused.
        if (!moved.insert({mapping.channel, mapping.parameter}).second) {
            *error = "two mappings move " + mapping.parameter + " on channel " + std::to_string(mapping.channel + 1);
            return false;
        }
    }
    return true;
}

bool Importer::MakeTracks() {
    // Every track is made before any is filled: the pointers stay valid.
    std::vector<std::array<bool, 16>> hasNotes(file.tracks.size());
    size_t count = 0;
    for (size_t t = 0; t < file.tracks.size(); ++t) {
        hasNotes[t].fill(false);
        for (const MidiFile::Event& event : file.tracks[t].events) {
            // A note-on with velocity 0 is a release in MIDI, so it does not make a channel count
            // as having notes.
            if ((event.status & 0xf0) == kNoteOn && event.data2 > 0) hasNotes[t][event.status & 0x0f] = true;
        }
        count += size_t(std::count(hasNotes[t].begin(), hasNotes[t].end(), true));
    }
    // The limit is checked on the total across all MIDI tracks before any SongTrack is made, so a
    // refused file leaves tracks empty.
    if (count > MidiImport::kMaxTracks) {
        *error = "notes on " + std::to_string(count) + " channels of the file's tracks: a song takes " +
                 std::to_string(MidiImport::kMaxTracks) + " tracks with an instrument at most";
        return false;
    }
    // emplace_back below is called exactly count times, so this reservation means it never
    // reallocates and the addresses kept in trackOf hold.
    tracks.reserve(count);
    trackOf.assign(file.tracks.size(), std::vector<SongTrack*>(16, nullptr));
    for (size_t t = 0; t < file.tracks.size(); ++t) {
        // A MIDI track with notes on one channel keeps its plain name; only tracks with notes on
        // several channels get a suffix per channel.
        const bool split = std::count(hasNotes[t].begin(), hasNotes[t].end(), true) > 1;
        const std::string& label = file.tracks[t].name;
        for (int32_t channel = 0; channel < 16; ++channel) {
            if (!hasNotes[t][size_t(channel)]) continue;
            SongTrack& track = tracks.emplace_back();
            track.name = UniqueName(MidiImportName(label, t, channel, split));
            track.channel = channel;
            track.origin = "MIDI track " + std::to_string(t + 1) +
                           (label.empty() ? "" : " \"" + Sanitised(label) + "\"") + ", channel " +
                           std::to_string(channel + 1);
            trackOf[t][size_t(channel)] = &track;
        }
    }
    return true;
}

std::string Importer::Position(int32_t sample) const {
    // When BeatTime gives no tick count for the sample, the position falls back to a raw sample
    // time "@N".
    const std::optional<int64_t> ticks = BeatTime::TicksForSamples(sample, tempo, options.sampleRate);
    if (!ticks) return "@" + std::to_string(sample);
    const int64_t perBar = BeatTime::kTicksPerBeat * beatsPerBar;
    // For example, with 4 beats a bar, 9 beats and 1 tick gives bar 3, beat 2, tick 1, written
    // "3:2:1". A tick of 0 is left off, giving "3:2".
    const int64_t bar = *ticks / perBar + 1, beat = *ticks % perBar / BeatTime::kTicksPerBeat + 1,
                  tick = *ticks % BeatTime::kTicksPerBeat;
    return std::to_string(bar) + ":" + std::to_string(beat) + (tick ? ":" + std::to_string(tick) : "");
}

void Importer::Note(SongTrack& track, const MidiFile::Event& event, int32_t sample) {
    // A note-off and a note-on with velocity 0 both take the release branch.
    const bool on = (event.status & 0xf0) == kNoteOn && event.data2 > 0;
    int32_t& sounding = track.sounding[event.data1];
    const std::string at = "  event " + Position(sample);
    const std::string note = NoteName::Format(event.data1);
    if (on) {
        ++noteCount;
        velocities.insert(event.data2);
        // For on C4, on C4, off C4, off C4 this writes on, off, on, then nothing for the first
        // release (count 2 to 1), then off for the second. The last outstanding release ends the
        // note.
        if (sounding > 0) {
            // The engine releases every voice of a note at once: the note
            // sounding ends where the new one starts.
            ++restarted;
            track.lines += at + " off " + note + "\n";
        }
        ++sounding;
        track.lines += at + " on " + note + " " + std::to_string(event.data2) + "\n";
    } else if (sounding == 0) {
        ++strayReleases;
    } else if (--sounding == 0) {
        // Only a true note-off carries a release velocity; a note-on with velocity 0 writes a
        // plain off, as does a note-off with velocity 0.
        const int32_t velocity = (event.status & 0xf0) == kNoteOff ? event.data2 : 0;
        track.lines += at + " off " + note + (velocity ? " " + std::to_string(velocity) : "") + "\n";
    }
}

void Importer::Controller(SongTrack* track, const MidiFile::Event& event, int32_t sample) {
    const bool bend = (event.status & 0xf0) == kBend;
    const int32_t controller = bend ? MidiMapping::kBend : event.data1;
    const int32_t channel = event.status & 0x0f;
    // Only the first mapping with this channel and controller takes the change; the loop returns
    // after it. Changes no mapping matches are counted per channel and controller for Report.
    for (size_t m = 0; m < options.mappings.size(); ++m) {
        const MidiMapping& mapping = options.mappings[m];
        if (mapping.channel != channel || mapping.controller != controller) continue;
        // A mapped change on a channel without notes has no track to automate and is only counted.
        if (track == nullptr) {
            ++mappedWithoutNotes;
            return;
        }
        // Bend joins its two 7-bit bytes into 0..16383, so the centre (data1 0, data2 64) is
        // 8192/16383, about 0.5. A controller value of 127 gives 1.
        const float value = bend ? float((event.data2 << 7 | event.data1) / 16383.0) : float(event.data2 / 127.0);
        std::string& points = track->automations[m];
        const auto last = track->lastValue.find(m);
        // A controller holds its value until the next: a jump is two points
        // at one time.
        if (last != track->lastValue.end() && last->second != value) {
            points += "    " + Position(sample) + " " + NumberText::Float(last->second) + " norm\n";
        }
        if (last == track->lastValue.end() || last->second != value) {
            points += "    " + Position(sample) + " " + NumberText::Float(value) + " norm\n";
        }
        track->lastValue[m] = value;
        return;
    }
    ++unmapped[{channel, controller}];
}

bool Importer::Track(size_t midiTrack) {
    for (const MidiFile::Event& event : file.tracks[midiTrack].events) {
        const int32_t kind = event.status & 0xf0;
        // Null when this channel of the MIDI track has no note-ons. Notes there are dropped, but
        // controllers still reach Controller so they are counted.
        SongTrack* track = trackOf[midiTrack][event.status & 0x0f];
        if (kind == kPolyAftertouch || kind == kChannelAftertouch) ++aftertouch;
        if (kind == kProgram) ++programs;
        // Aftertouch, program changes and other kinds stop here, before the clock, so their ticks
        // never fail the import.
        if (kind != kNoteOn && kind != kNoteOff && kind != kController && kind != kBend) continue;
        const std::optional<int32_t> sample = clock.Samples(event.tick);
        if (!sample) {
            *error = "MIDI track " + std::to_string(midiTrack + 1) + " has an event at tick " +
                     std::to_string(event.tick) + ", past the longest time a song holds (2^31 samples at " +
                     std::to_string(options.sampleRate) + " Hz)";
            return false;
        }
        lastSample = std::max(lastSample, *sample);
        if (kind == kController || kind == kBend) {
            Controller(track, event, *sample);
        } else if (track != nullptr) {  // a release on a channel without notes has nothing to end
            Note(*track, event, *sample);
        }
    }
    // An end of track past what the clock can give is ignored rather than refused; the song length
    // then comes from the events alone.
    if (const std::optional<int32_t> end = clock.Samples(file.tracks[midiTrack].endTick)) {
        endSample = std::max<int64_t>(endSample, *end);
    }
    for (SongTrack* track : trackOf[midiTrack]) {
        if (track == nullptr) continue;
        // Counts distinct notes left sounding on each SongTrack, not how many starts each still
        // owes.
        for (const int32_t count : track->sounding) unreleased += count > 0 ? 1 : 0;
    }
    return true;
}

std::string Importer::Header() const {
    // A frames-per-second value of 29 stands for 29.97 drop frame, as in MidiFile.
    const std::string division =
        file.framesPerSecond
            ? std::to_string(file.division) + " ticks a frame at " +
                  (file.framesPerSecond == 29 ? std::string("29.97") : std::to_string(file.framesPerSecond)) +
                  " frames a second"
            : std::to_string(file.division) + " ticks a beat";
    std::string text = "# Imported by songtool import from " +
                       (options.fileName.empty() ? "a MIDI file" : "\"" + options.fileName + "\"") + " (format " +
                       std::to_string(file.format) + ", " + std::to_string(file.tracks.size()) + " tracks, " +
                       division +
                       ").\n"
                       "# Every note is an event at the sample its MIDI time gives. Each track plays through a\n"
                       "# default instrument: choose its sound by editing the device (songtool parameters lists\n"
                       "# what each takes), and set the mix in the master track at the end.\n";
    text += "tempo " + std::to_string(tempo) + "\nrate " + std::to_string(options.sampleRate) + "\nbeatsPerBar " +
            std::to_string(beatsPerBar) + "\n";
    // To the last end of track, or two seconds past the last event, for the
    // release tails, in whole seconds, if that is later.
    const int64_t rate = options.sampleRate;
    int64_t end = endSample;
    // For example, at 44100 Hz with the last event at sample 100000 and no later end of track,
    // 188200 exceeds endSample, so end becomes 232299 / 44100 * 44100 = 220500, or "5 s". That is
    // two seconds past the event, rounded up to whole seconds.
    if (end < int64_t(lastSample) + 2 * rate) end = (int64_t(lastSample) + 3 * rate - 1) / rate * rate;
    // The length is capped at the largest sample count an int32 holds.
    end = std::min<int64_t>(end, INT32_MAX);
    text += "length " + NumberText::Double(double(end) / double(rate)) + " s\n";
    return text;
}

void Importer::Report(std::vector<std::string>* reports) const {
    // Each message is added only when its count is positive; the bool arguments below count as 0
    // or 1.
    auto say = [&](int64_t count, const std::string& what) {
        if (count > 0) reports->push_back(what);
    };
    say(velocities.size() > 1,
        "velocity: " + std::to_string(noteCount) + " notes with " + std::to_string(velocities.size()) +
            " different velocities; each note keeps its own, but no instrument plays louder or softer for it");
    say(aftertouch,
        "aftertouch: " + std::to_string(aftertouch) + " messages left out; the song has nothing they could move");
    say(programs,
        "program change: " + std::to_string(programs) + " left out; each track has one instrument, set in the source");
    say(restarted, "overlapping notes: " + std::to_string(restarted) +
                       " notes start while the same note sounds on their track; the sounding one is released there, "
                       "as the engine ends every voice of a note at once");
    say(strayReleases, "releases: " + std::to_string(strayReleases) + " of notes that were not sounding, left out");
    say(unreleased,
        "unreleased notes: " + std::to_string(unreleased) + " never released; they sound to the song's end");
    say(mappedWithoutNotes, "mapped controllers: " + std::to_string(mappedWithoutNotes) +
                                " changes on a channel of a MIDI track with no notes, left out");
    int64_t unmappedCount = 0;
    std::string which;
    for (const auto& [key, count] : unmapped) {
        unmappedCount += count;
        // The list stops growing once it reaches 200 characters, though every change is still
        // counted. The map orders entries by channel, then controller.
        if (which.size() < 200) {
            which += std::string(which.empty() ? "" : ", ") +
                     (key.second == MidiMapping::kBend ? "bend" : std::to_string(key.second)) + " on channel " +
                     std::to_string(key.first + 1);
        }
    }
    say(unmappedCount, "controllers: " + std::to_string(unmappedCount) + " changes with no --map, left out (" + which +
                           (which.size() >= 200 ? ", ..." : "") + ")");
    say(file.sysexCount, "system exclusive: " + std::to_string(file.sysexCount) + " messages skipped");
    int64_t changes = 0;
    for (const MidiFile::Tempo& change : file.tempos)
        changes += change.microsecondsPerBeat != file.tempos[0].microsecondsPerBeat;
    say(changes, "tempo: " + std::to_string(changes) + " changes; the song plays at " + std::to_string(tempo) +
                     " bpm, its notes keep their times, and bars after a change no longer fall on the song's grid");
    say(noteCount == 0, "no notes: the file holds no note to import");
}

bool Importer::Run(std::string* source, std::vector<std::string>* reports) {
    if (!CheckMappings()) return false;
    const int64_t first = file.tempos.empty() ? 500'000 : file.tempos[0].microsecondsPerBeat;
    // The tempo is rounded to the nearest bpm: 500000 microseconds gives (60000000 + 250000) /
    // 500000 = 120. It is then clamped to 1..999.
    tempo = int32_t(std::clamp<int64_t>((60'000'000 + first / 2) / first, 1, 999));
    // A time signature outside 1..64 beats, or none (0), leaves 4 beats a bar.
    if (file.beatsPerBar >= 1 && file.beatsPerBar <= 64) beatsPerBar = file.beatsPerBar;
    // Tracks must all exist before any MIDI track is read, since Track looks them up through
    // trackOf.
    if (!MakeTracks()) return false;
    for (size_t t = 0; t < file.tracks.size(); ++t) {
        if (!Track(t)) return false;
    }
    *source = Header();
    PresetChains chains(options.presets, reports);
    for (SongTrack& track : tracks) {
        if (!Devices(track, &chains, source, reports)) return false;
    }
    // The master's chain is taken after every note track and before LeftOver lists the chains left
    // over.
    const std::vector<const DevicePreset*> master = chains.Take("master");
    LeftOver(chains, source, reports);
    *source += "\ntrack master\n";
    // The master takes every note track as input; tracks LeftOver adds get none and are left for
    // the user to route.
    for (const SongTrack& track : tracks) *source += "  input " + track.name + "\n";
    for (const DevicePreset* preset : master) *source += preset->Source(options.sourceFolder, reports);
    Report(reports);
    return true;
}

// The track with its devices (its presets, or a default instrument first),
// its notes and its automations.
bool Importer::Devices(const SongTrack& track, PresetChains* chains, std::string* source,
                       std::vector<std::string>* reports) {
    const std::vector<const DevicePreset*> chain = chains->Take(track.name);
    // A preset chain counts as the track's instrument only when its first device is an instrument.
    // Otherwise the default instrument line comes first and the presets follow it.
    const bool given = !chain.empty() && kDeviceTypes[size_t(chain[0]->typeCode)].isInstrument;
    const std::string device = given ? std::string(kDeviceTypes[size_t(chain[0]->typeCode)].name) : options.instrument;
    *source += "\ntrack " + track.name + "  # " + track.origin + "\n";
    if (!given) *source += "  device " + device + "  # a default instrument: edit it\n";
    for (const DevicePreset* preset : chain) *source += preset->Source(options.sourceFolder, reports);
    *source += track.lines;
    // Automations follow the order of the mappings, since the map is keyed by mapping index.
    for (const auto& [m, points] : track.automations) {
        const MidiMapping& mapping = options.mappings[m];
        // The default instrument's parameters were checked by CheckMappings; a preset's instrument
        // is a different type, so each mapped parameter is checked against it here.
        if (given && ParameterTable::Find(chain[0]->typeCode, mapping.parameter) < 0) {
            *error = "track " + track.name + " plays through " + device + " (preset \"" + chain[0]->label +
                     "\"), which has no parameter \"" + mapping.parameter + "\" for " + mapping.Source();
            return false;
        }
        *source += "  automate " + device + " " + mapping.parameter + "  # " + mapping.Source() + "\n" + points;
    }
    return true;
}

// Chains of effects for tracks without notes (a bus, a send's reverb) become
// tracks of their own, before the master, for the user to route; others
// are left out.
void Importer::LeftOver(const PresetChains& chains, std::string* source, std::vector<std::string>* reports) {
    for (const PresetChains::Chain& chain : chains.Left()) {
        const bool effects = std::none_of(chain.devices.begin(), chain.devices.end(), [](const DevicePreset* p) {
            return kDeviceTypes[size_t(p->typeCode)].isInstrument;
        });
        // A chain is refused if any device is an instrument, if its label is not already a valid
        // name, or if a track already uses the name.
        if (!effects || Sanitised(chain.track) != chain.track || names.count(chain.track) != 0) {
            reports->push_back("presets: \"" + chain.track + "\" names no track with notes" +
                               (effects ? "" : ", and has an instrument") + "; left out");
            continue;
        }
        // Claimed so a later chain with the same label is refused.
        names.insert(chain.track);
        *source += "\ntrack " + chain.track + "  # from presets alone: give it its inputs\n";
        for (const DevicePreset* preset : chain.devices) *source += preset->Source(options.sourceFolder, reports);
    }
}

}  // namespace

bool MidiImport::Import(const MidiFile& file, const Options& options, std::string* source,
                        std::vector<std::string>* reports, std::string* error) {
    // A fresh Importer per call, so counters and names never carry over from one import to the
    // next.
    return Importer(file, options, error).Run(source, reports);
}
