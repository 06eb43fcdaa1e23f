#include "tools/song_source/song_dumper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "engine/device_types.h"
#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "dsp/powers.h"
#include "song_file/song_decoder.h"
#include "song_file/song_writer.h"
#include "instruments/gsm_sampler_block.h"
#include "tools/song_source/beat_time.h"
#include "tools/song_source/note_name.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/parameter_value.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_names.h"
#include "tools/song_source/song_parser.h"
#include "tools/song_source/wav_file.h"

namespace {

constexpr int32_t kTicksPerWholeNote = 4 * BeatTime::kTicksPerBeat;
constexpr int32_t kDefaultVelocity = 100;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameEvents(const std::vector<SongWriter::Event>& a, const std::vector<SongWriter::Event>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].time != b[i].time || a[i].kind != b[i].kind || a[i].note != b[i].note ||
            a[i].velocity != b[i].velocity) {
            return false;
        }
    }
    return true;
}

// A note of a track whose events all pair up and sit on ticks.
struct TickNote {
    int64_t start = 0;   // ticks from the song start
    int64_t length = 0;  // ticks, above 0
    int32_t note = 0;
    int32_t velocity = 0;
};

// How a track's notes are written: with the source's own patterns and
// plays (from the names file); as patterns of a bar, repeated where bars
// repeat; as one pattern of note lines; or event by event.
enum class NoteForm { Plays, Bars, Flat, Events };

class Dumper {
public:
    Dumper(const SongWriter& song, const std::string& sampleStem, const SongNames* given)
        : song(song), sampleStem(sampleStem) {
        Names(given);
    }

    std::vector<NoteForm> forms;  // per track

    std::string Text(std::vector<SongDumper::File>* files) {
        files->clear();
        out.clear();
        Line("# Song source written by songtool dump: songtool build turns it back into the same bytes.");
        Line("tempo " + std::to_string(song.tempo));
        Line("rate " + std::to_string(song.sampleRate));
        if (beatsPerBar != 4) Line("beatsPerBar " + std::to_string(beatsPerBar));
        Line("length " + Length());
        reserved.clear();
        SourcePatterns();
        for (size_t t = 0; t < song.tracks.size(); ++t) {
            std::vector<TickNote> notes;
            const bool asNotes =
                forms[t] == NoteForm::Plays ||
                (forms[t] != NoteForm::Events && !song.tracks[t].events.empty() && Notes(song.tracks[t], &notes));
            std::vector<std::string> plays;
            if (forms[t] == NoteForm::Plays) {
                plays = SourcePlays(t);
            } else if (asNotes && forms[t] == NoteForm::Bars) {
                plays = BarPatterns(t, notes);
            } else if (asNotes) {
                Pattern(PatternName(t), notes, 0);
                plays.push_back("  play " + PatternName(t));
            }
            Track(t, asNotes, plays, files);
        }
        return out;
    }

private:
    void Line(const std::string& text) { out += text + "\n"; }

    // The given names where they are usable (valid, one per track and
    // device, tracks unique, devices unique within their track), else the
    // derived ones.
    void Names(const SongNames* given) {
        const size_t count = song.tracks.size();
        for (size_t t = 0; t < count; ++t)
            trackNames.push_back(t + 1 == count ? "master" : "track" + std::to_string(t));
        for (const SongWriter::Track& track : song.tracks) deviceNames.push_back(DerivedDeviceNames(track));
        if (!given) return;
        beatsPerBar = given->beatsPerBar;
        if (given->tracks.size() != count) return;
        for (size_t t = 0; t < count; ++t) {
            for (size_t u = 0; u < t; ++u) {
                if (given->tracks[u] == given->tracks[t]) return;
            }
            if (!SongNames::IsName(given->tracks[t])) return;
        }
        trackNames = given->tracks;
        source = given;
        for (size_t t = 0; t < count; ++t) {
            const std::vector<std::string>& devices = given->devices[t];
            bool usable = devices.size() == song.tracks[t].devices.size();
            for (size_t d = 0; usable && d < devices.size(); ++d) {
                usable = SongNames::IsName(devices[d]);
                for (size_t e = 0; usable && e < d; ++e) usable = devices[e] != devices[d];
            }
            if (usable) deviceNames[t] = devices;
        }
    }

    const std::string& TrackName(size_t t) const { return trackNames[t]; }
    std::string PatternName(size_t t) const { return Free(TrackName(t) + "-notes"); }
    // A pattern name the source's own patterns do not take.
    std::string Free(std::string name) const {
        while (reserved.count(name) != 0) name += "x";
        return name;
    }

public:
    // Whether track t can be written with the source's plays: they give
    // exactly its events, and their patterns can be written.
    bool CanPlay(size_t t) const {
        if (!source || t >= source->plays.size() || t >= source->swings.size() || source->plays[t].empty()) {
            return false;
        }
        std::vector<std::pair<int64_t, SongWriter::Event>> events;  // with their ranks
        for (const SongNames::Play& play : source->plays[t]) {
            const SongNames::Pattern* pattern = FindPattern(play.pattern);
            if (!pattern || !Writable(*pattern) || !OnTicks(play.at)) return false;
            for (int32_t k = 0; k < play.times; ++k) {
                std::optional<BeatTime> start = pattern->length.Times(BeatTime::Beats(k));
                if (start) start = start->Plus(play.at);
                const SongSource::Swing& trackSwing = source->swings[t];
                for (const SongNames::Note& note : pattern->notes) {
                    const int32_t pitch = note.note + play.transpose;
                    // As the compiler swings: the pattern's, then the track's.
                    const std::optional<BeatTime> end = note.start.Plus(note.length);
                    std::optional<BeatTime> on = start ? start->Plus(pattern->swing.Apply(note.start)) : std::nullopt;
                    std::optional<BeatTime> off = start && end ? start->Plus(pattern->swing.Apply(*end)) : std::nullopt;
                    if (on) on = trackSwing.Apply(*on);
                    if (off) off = trackSwing.Apply(*off);
                    if (on && off && *off < *on) off = on->Plus(note.length);
                    const std::optional<int32_t> onSample =
                        on ? on->ToSamples(song.tempo, song.sampleRate) : std::nullopt;
                    const std::optional<int32_t> offSample =
                        off ? off->ToSamples(song.tempo, song.sampleRate) : std::nullopt;
                    if (pitch < 0 || pitch > 255 || !onSample || !offSample) return false;
                    // Releases before starts at one sample, as the compiler orders them.
                    events.push_back({1, {*onSample, 0, uint8_t(pitch), uint8_t(note.velocity)}});
                    events.push_back({0, {*offSample, 1, uint8_t(pitch), 0}});
                }
            }
        }
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a.second.time != b.second.time ? a.second.time < b.second.time : a.first < b.first;
        });
        std::vector<SongWriter::Event> played;
        for (const auto& [rank, event] : events) played.push_back(event);
        return SameEvents(played, song.tracks[t].events);
    }

private:
    const SongNames::Pattern* FindPattern(const std::string& name) const {
        for (const SongNames::Pattern& pattern : source->patterns) {
            if (pattern.name == name) return &pattern;
        }
        return nullptr;
    }
    static bool OnTicks(BeatTime time) { return time.numerator * BeatTime::kTicksPerBeat % time.denominator == 0; }
    static int64_t TicksOf(BeatTime time) { return time.numerator * BeatTime::kTicksPerBeat / time.denominator; }
    static bool Writable(const SongNames::Pattern& pattern) {
        if (pattern.length.IsZero()) return false;
        for (const SongNames::Note& note : pattern.notes) {
            if (!OnTicks(note.start) || note.length.IsZero()) return false;
        }
        return true;
    }

    // The source's patterns that tracks written with plays use, in the
    // source's order, as note lines.
    void SourcePatterns() {
        if (!source) return;
        std::set<std::string> used;
        for (size_t t = 0; t < forms.size(); ++t) {
            if (forms[t] != NoteForm::Plays) continue;
            for (const SongNames::Play& play : source->plays[t]) used.insert(play.pattern);
        }
        for (const SongNames::Pattern& pattern : source->patterns) {
            if (used.count(pattern.name) == 0) continue;
            reserved.insert(pattern.name);
            Line("");
            Line("pattern " + pattern.name);
            if (!pattern.swing.delay.IsZero()) Line("  " + SwingLine(pattern.swing));
            const std::optional<BeatTime> bars =
                BeatTime::Make(pattern.length.numerator, pattern.length.denominator * beatsPerBar);
            Line(bars && bars->denominator == 1 ? "  length " + bars->Text() + " bars"
                                                : "  length " + pattern.length.Text() + " beats");
            for (const SongNames::Note& note : pattern.notes) {
                std::string line = "  note " + Position(TicksOf(note.start)) + " " + NoteName::Format(note.note) + " " +
                                   BeatTime::Make(note.length.numerator, note.length.denominator * 4)->Text();
                if (note.velocity != kDefaultVelocity) line += " velocity " + std::to_string(note.velocity);
                Line(line);
            }
        }
    }

    // "swing 50 1/16": the delay in percent of the step, the step as a note value.
    static std::string SwingLine(const SongSource::Swing& swing) {
        const std::optional<BeatTime> perStep = BeatTime::Make(swing.step.denominator * 100, swing.step.numerator);
        const std::optional<BeatTime> percent = perStep ? swing.delay.Times(*perStep) : std::nullopt;
        const std::optional<BeatTime> step = BeatTime::Make(swing.step.numerator, swing.step.denominator * 4);
        return "swing " + (percent ? percent->Text() : "0") + " " + (step ? step->Text() : "1/16");
    }

    std::vector<std::string> SourcePlays(size_t t) const {
        std::vector<std::string> plays;
        if (!source->swings[t].delay.IsZero()) plays.push_back("  " + SwingLine(source->swings[t]));
        for (const SongNames::Play& play : source->plays[t]) {
            std::string line = "  play " + play.pattern;
            if (!play.at.IsZero()) {
                const int64_t ticks = TicksOf(play.at);
                line +=
                    " at " + (ticks % TicksPerBar() == 0 ? std::to_string(ticks / TicksPerBar() + 1) : Position(ticks));
            }
            if (play.times != 1) line += " times " + std::to_string(play.times);
            if (play.transpose != 0) line += " transpose " + std::to_string(play.transpose);
            plays.push_back(line);
        }
        return plays;
    }

    // Bars when they give back the very same length, else seconds.
    std::string Length() const {
        const double bars = song.length * song.tempo / (60.0 * beatsPerBar);
        if (bars >= 1.0 && bars <= 1e6 && bars == double(int64_t(bars))) {
            const int64_t beats = int64_t(bars) * beatsPerBar;
            if (double(beats) * 60.0 / (1.0 * song.tempo) == song.length)
                return std::to_string(int64_t(bars)) + " bars";
        }
        return NumberText::Double(song.length) + " s";
    }

    std::optional<int64_t> Ticks(int64_t samples) const {
        return BeatTime::TicksForSamples(samples, song.tempo, song.sampleRate);
    }

    int64_t TicksPerBar() const { return int64_t(beatsPerBar) * BeatTime::kTicksPerBeat; }

    std::string Position(int64_t ticks) const {
        const int64_t perBar = TicksPerBar();
        const int64_t bar = ticks / perBar + 1;
        const int64_t beat = ticks % perBar / BeatTime::kTicksPerBeat + 1;
        const int64_t tick = ticks % BeatTime::kTicksPerBeat;
        std::string text = std::to_string(bar) + ":" + std::to_string(beat);
        if (tick != 0) text += ":" + std::to_string(tick);
        return text;
    }

    // Bars and beats when the sample is exactly where they land, else @N.
    std::string Where(int64_t samples) const {
        const std::optional<int64_t> ticks = Ticks(samples);
        const int64_t bars = ticks ? *ticks / TicksPerBar() : 0;
        if (ticks && bars < 1000000) return Position(*ticks);
        return std::string("@").append(std::to_string(samples));
    }

    // 20 log10(gain) for a finite gain above 0, to within about 1e-14 dB:
    // near enough to find a short figure, which is then checked against the
    // parser's own conversion.
    static double ApproximateDecibels(float gain) {
        int exponent = 0;
        double m = std::frexp(double(gain), &exponent);  // gain = m 2^exponent, m in [0.5, 1)
        if (m < 0.7071067811865476) {
            m *= 2.0;
            exponent -= 1;
        }
        // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), |s| < 0.172
        const double s = (m - 1.0) / (m + 1.0);
        const double s2 = s * s;
        double sum = 0.0;
        for (int k = 25; k >= 1; k -= 2) sum = sum * s2 + 1.0 / k;
        const double ln = exponent * 0.6931471805599453 + 2.0 * s * sum;
        return ln * 8.685889638065037;  // 20 / ln 10
    }

    // In dB where a short number of them gives back the very same gain.
    static std::string Gain(float gain) {
        if (gain > 0.0f && std::isfinite(gain)) {
            const double db = ApproximateDecibels(gain);
            for (const double scale : {1.0, 10.0, 100.0}) {
                const double rounded = std::nearbyint(db * scale) / scale;
                if (SameBits(float(Exp10(rounded / 20.0)), gain)) {
                    return NumberText::Digits(rounded, 6) + " dB";
                }
            }
        }
        return NumberText::Float(gain);
    }

    // Pairs every start with the next release of its note; false when the
    // events are anything else than such pairs on whole ticks.
    bool Notes(const SongWriter::Track& track, std::vector<TickNote>* notes) const {
        std::map<int32_t, std::vector<size_t>> open;  // note -> indices into notes, oldest first
        for (const SongWriter::Event& event : track.events) {
            const std::optional<int64_t> ticks = Ticks(event.time);
            if (!ticks || *ticks / TicksPerBar() >= 1000000) return false;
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
    void Pattern(const std::string& name, const std::vector<TickNote>& notes, int64_t from) {
        std::map<int32_t, int32_t> uses;
        int32_t velocity = kDefaultVelocity;
        for (const TickNote& note : notes) {
            if (++uses[note.velocity] > uses[velocity]) velocity = note.velocity;
        }
        Line("");
        Line("pattern " + name);
        if (velocity != kDefaultVelocity) Line("  velocity " + std::to_string(velocity));
        for (const TickNote& note : notes) {
            std::string line = "  note " + Position(note.start - from) + " " + NoteName::Format(note.note) + " " +
                               BeatTime::Make(note.length, kTicksPerWholeNote)->Text();
            if (note.velocity != velocity) line += " velocity " + std::to_string(note.velocity);
            Line(line);
        }
    }

    // One pattern per distinct bar of notes (a note belongs to the bar it
    // starts in; it may ring past it), played where it occurs, with a run of
    // equal bars as one play with "times". Returns the play lines.
    std::vector<std::string> BarPatterns(size_t t, const std::vector<TickNote>& notes) {
        const int64_t perBar = TicksPerBar();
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
            const std::string name = Free(TrackName(t) + "-" + std::to_string(id + 1));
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

    // The name each device goes by: its type, numbered when the type repeats.
    static std::vector<std::string> DerivedDeviceNames(const SongWriter::Track& track) {
        std::map<int32_t, int32_t> perType;
        for (const SongWriter::Device& device : track.devices) ++perType[device.type];
        std::map<int32_t, int32_t> seen;
        std::vector<std::string> names;
        for (const SongWriter::Device& device : track.devices) {
            std::string name(kDeviceTypes[device.type].name);
            if (perType[device.type] > 1) name += std::to_string(++seen[device.type]);
            names.push_back(name);
        }
        return names;
    }

    void Track(size_t t, bool asNotes, const std::vector<std::string>& plays, std::vector<SongDumper::File>* files) {
        const SongWriter::Track& track = song.tracks[t];
        Line("");
        Line("track " + TrackName(t));
        if (!SameBits(track.gain, 1.0f)) Line("  gain " + Gain(track.gain));
        for (const TrackInput& input : track.inputs) {
            std::string line = input.firstChannel == 2 ? "  sidechain " : "  input ";
            line += TrackName(size_t(input.sourceTrack));
            if (!SameBits(input.gain, 1.0f)) line += " " + Gain(input.gain);
            if (input.firstChannel == 1) line += " channel 1";
            Line(line);
        }
        const std::vector<std::string>& names = deviceNames[t];
        for (size_t d = 0; d < track.devices.size(); ++d) {
            const SongWriter::Device& device = track.devices[d];
            const std::string_view type = kDeviceTypes[device.type].name;
            Line(names[d] == type ? "  device " + std::string(type) : "  device " + std::string(type) + " " + names[d]);
            if (device.type == int32_t(DeviceType::GsmSampler)) {
                Sampler(t, d, device.state, files);
            } else {
                Parameters(device);
            }
        }
        for (const std::string& play : plays) Line(play);
        if (!asNotes) {
            for (const SongWriter::Event& event : track.events) Line("  " + Event(event));
        }
        for (const SongWriter::AutomationRecord& automation : track.automations) {
            const SongWriter::Device& device = track.devices[size_t(automation.device)];
            const ParameterDescription& entry = ParameterTable::For(device.type)[size_t(automation.parameter)];
            Line("  automate " + names[size_t(automation.device)] + " " + std::string(entry.name));
            for (const AutomationPoint& point : automation.points) {
                Line("    " + Where(point.time) + " " + ParameterValue::Format(&entry, point.value));
            }
        }
    }

    std::string Event(const SongWriter::Event& event) const {
        std::string line = "event " + Where(event.time) + " ";
        int32_t usual = 0;
        if (event.kind == 0) {
            line += "on";
            usual = kDefaultVelocity;
        } else if (event.kind == 1) {
            line += "off";
        } else {
            line += "kind " + std::to_string(event.kind);
        }
        line.append(" ").append(NoteName::Format(event.note));
        if (event.velocity != usual) line.append(" ").append(std::to_string(event.velocity));
        return line;
    }

    void Parameters(const SongWriter::Device& device) {
        const std::vector<uint8_t>& block = device.state;
        const std::span<const ParameterDescription> table = ParameterTable::For(device.type);
        const std::vector<float>& defaults = ParameterTable::Defaults(device.type);
        const size_t count = size_t(StateBlock::ValueCount(int32_t(block.size())));
        if (count != table.size()) Line("    values = " + std::to_string(count));
        for (size_t i = 0; i < count; ++i) {
            const float value = LoadField<float>(block.data() + StateBlock::ValueAt(int32_t(i)));
            const bool inTable = i < table.size();
            if (SameBits(value, inTable ? defaults[i] : 0.0f)) continue;
            const std::string name = inTable ? std::string(table[i].name) : std::string("p").append(std::to_string(i));
            Line("    " + name + " = " + ParameterValue::Format(inTable ? &table[i] : nullptr, value));
        }
        const int32_t sizeField = LoadField<int32_t>(block.data() + StateBlock::SizeAt(int32_t(count)));
        if (sizeField != int32_t(block.size())) Line("    sizeField = " + std::to_string(sizeField));
    }

    void Sampler(size_t t, size_t d, const std::vector<uint8_t>& block, std::vector<SongDumper::File>* files) {
        const std::optional<GsmSamplerBlock> parts = GsmSamplerBlock::Parts(block.data(), int32_t(block.size()));
        if (!parts) return;
        const int32_t uncompressed = parts->uncompressedSize;
        SongDumper::File file;
        file.name = sampleStem + "-track" + std::to_string(t) + "-device" + std::to_string(d) + ".wav";
        file.bytes = WavFile::GsmFile(parts->formatRecord, uint32_t(uncompressed) / 2, parts->compressed);
        Line("    sample = \"" + file.name + "\"");
        // The recording's fact chunk carries U / 2 samples: an odd or negative
        // U has to be written out.
        if (uncompressed % 2 != 0 || uncompressed < 0) Line("    uncompressedSize = " + std::to_string(uncompressed));
        files->push_back(std::move(file));
    }

    const SongWriter& song;
    const std::string& sampleStem;
    const SongNames* source = nullptr;  // the names file, when its names are used
    std::set<std::string> reserved;     // names of the source's patterns written
    std::string out;
    int32_t beatsPerBar = 4;
    std::vector<std::string> trackNames;
    std::vector<std::vector<std::string>> deviceNames;  // per track
};

}  // namespace

bool SongDumper::Dump(std::span<const uint8_t> data, const std::string& sampleStem, std::string* text,
                      std::vector<File>* files, std::string* error, const SongNames* names) {
    SongWriter song(0, 0, 0.0);
    std::string reason;
    if (!SongDecoder::Decode(data, &song, &reason)) {
        *error = "not a well-formed song: " + reason;
        return false;
    }
    Dumper dumper(song, sampleStem, names);
    dumper.forms.assign(song.tracks.size(), NoteForm::Bars);
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        if (dumper.CanPlay(t)) dumper.forms[t] = NoteForm::Plays;
    }
    // Patterns of bars are tried first, then one pattern of the notes; a
    // track whose notes do not come back in the same order that way either
    // is written event by event.
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
        *text = dumper.Text(files);
        auto readFile = [&](const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
            for (const File& file : *files) {
                if (file.name == path) {
                    *bytes = file.bytes;
                    return true;
                }
            }
            *reason = "not written by the dump";
            return false;
        };
        std::vector<uint8_t> rebuilt;
        SourceError sourceError;
        if (!SongCompiler::Build(*text, "", readFile, &rebuilt, &sourceError)) {
            // The source's patterns are the only part written from another
            // file: without them the dump is the program's own.
            if (std::find(dumper.forms.begin(), dumper.forms.end(), NoteForm::Plays) != dumper.forms.end()) {
                std::replace(dumper.forms.begin(), dumper.forms.end(), NoteForm::Plays, NoteForm::Bars);
                continue;
            }
            *error = "internal error: the dump does not build: " + sourceError.Text("dump");
            return false;
        }
        if (rebuilt.size() == data.size() && std::equal(rebuilt.begin(), rebuilt.end(), data.begin())) return true;
        SongWriter again(0, 0, 0.0);
        if (!SongDecoder::Decode(rebuilt, &again) || again.tracks.size() != song.tracks.size()) break;
        bool changed = false;
        for (size_t t = 0; t < song.tracks.size(); ++t) {
            if (dumper.forms[t] != NoteForm::Events && !SameEvents(again.tracks[t].events, song.tracks[t].events)) {
                dumper.forms[t] = dumper.forms[t] == NoteForm::Plays  ? NoteForm::Bars
                                  : dumper.forms[t] == NoteForm::Bars ? NoteForm::Flat
                                                                      : NoteForm::Events;
                changed = true;
            }
        }
        if (!changed) break;
    }
    *error = "internal error: the dump does not rebuild the same bytes";
    return false;
}
