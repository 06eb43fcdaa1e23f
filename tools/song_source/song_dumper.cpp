#include "tools/song_source/song_dumper.h"

#include <cstring>
#include <map>
#include <optional>

#include "devices/device_type.h"
#include "engine/song_writer.h"
#include "tools/song_source/beat_time.h"
#include "tools/song_source/note_name.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/parameter_value.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_decoder.h"
#include "tools/song_source/wav_file.h"

namespace {

constexpr int32_t kBeatsPerBar = 4;
constexpr int32_t kTicksPerWholeNote = 4 * BeatTime::kTicksPerBeat;
constexpr int32_t kDefaultVelocity = 100;
constexpr int32_t kSamplerHeaderBytes = 26;  // N, U and the fixed part of the format record
constexpr int32_t kExtraSizeOffset = 24;

template <typename T>
T Get(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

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

class Dumper {
public:
    Dumper(const SongWriter& song, const std::string& sampleStem) : song(song), sampleStem(sampleStem) {}

    // Tracks whose events must be written one by one.
    std::vector<bool> rawEvents;

    std::string Text(std::vector<SongDumper::File>* files) {
        files->clear();
        out.clear();
        Line("# Song source written by songtool dump: songtool build turns it back into the same bytes.");
        Line("tempo " + std::to_string(song.tempo));
        Line("rate " + std::to_string(song.sampleRate));
        Line("length " + Length());
        for (size_t t = 0; t < song.tracks.size(); ++t) {
            std::vector<TickNote> notes;
            const bool asNotes = !rawEvents[t] && !song.tracks[t].events.empty() && Notes(song.tracks[t], &notes);
            if (asNotes) Pattern(t, notes);
            Track(t, asNotes, files);
        }
        return out;
    }

private:
    void Line(const std::string& text) { out += text + "\n"; }

    std::string TrackName(size_t t) const {
        return t + 1 == song.tracks.size() ? "master" : "track" + std::to_string(t);
    }
    std::string PatternName(size_t t) const { return TrackName(t) + "-notes"; }

    // Bars when they give back the very same length, else seconds.
    std::string Length() const {
        const double bars = song.length * song.tempo / (60.0 * kBeatsPerBar);
        if (bars >= 1.0 && bars <= 1e6 && bars == double(int64_t(bars))) {
            const int64_t beats = int64_t(bars) * kBeatsPerBar;
            if (double(beats) * 60.0 / (1.0 * song.tempo) == song.length)
                return std::to_string(int64_t(bars)) + " bars";
        }
        return NumberText::Double(song.length) + " s";
    }

    std::optional<int64_t> Ticks(int64_t samples) const {
        return BeatTime::TicksForSamples(samples, song.tempo, song.sampleRate);
    }

    static std::string Position(int64_t ticks) {
        const int64_t perBar = int64_t(kBeatsPerBar) * BeatTime::kTicksPerBeat;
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
        const int64_t bars = ticks ? *ticks / (int64_t(kBeatsPerBar) * BeatTime::kTicksPerBeat) : 0;
        if (ticks && bars < 1000000) return Position(*ticks);
        return std::string("@").append(std::to_string(samples));
    }

    static std::string Gain(float gain) { return NumberText::Float(gain); }

    // Pairs every start with the next release of its note; false when the
    // events are anything else than such pairs on whole ticks.
    bool Notes(const SongWriter::Track& track, std::vector<TickNote>* notes) const {
        std::map<int32_t, std::vector<size_t>> open;  // note -> indices into notes, oldest first
        for (const SongWriter::Event& event : track.events) {
            const std::optional<int64_t> ticks = Ticks(event.time);
            if (!ticks || *ticks / (int64_t(kBeatsPerBar) * BeatTime::kTicksPerBeat) >= 1000000) return false;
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

    void Pattern(size_t t, const std::vector<TickNote>& notes) {
        std::map<int32_t, int32_t> uses;
        int32_t velocity = kDefaultVelocity;
        for (const TickNote& note : notes) {
            if (++uses[note.velocity] > uses[velocity]) velocity = note.velocity;
        }
        Line("");
        Line("pattern " + PatternName(t));
        if (velocity != kDefaultVelocity) Line("  velocity " + std::to_string(velocity));
        for (const TickNote& note : notes) {
            std::string line = "  note " + Position(note.start) + " " + NoteName::Format(note.note) + " " +
                               BeatTime::Make(note.length, kTicksPerWholeNote)->Text();
            if (note.velocity != velocity) line += " velocity " + std::to_string(note.velocity);
            Line(line);
        }
    }

    // The name each device goes by: its type, numbered when the type repeats.
    std::vector<std::string> DeviceNames(const SongWriter::Track& track) const {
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

    void Track(size_t t, bool asNotes, std::vector<SongDumper::File>* files) {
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
        const std::vector<std::string> names = DeviceNames(track);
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
        if (asNotes) Line("  play " + PatternName(t));
        if (!asNotes) {
            for (const SongWriter::Event& event : track.events) Line("  " + Event(event));
        }
        for (const SongWriter::AutomationRecord& automation : track.automations) {
            const SongWriter::Device& device = track.devices[size_t(automation.device)];
            const ParameterSpec& entry = ParameterTable::For(device.type)[size_t(automation.parameter)];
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
        const std::span<const ParameterSpec> table = ParameterTable::For(device.type);
        const std::vector<float>& defaults = ParameterTable::Defaults(device.type);
        const size_t count = (block.size() - 4) / 4;
        if (count != table.size()) Line("    values = " + std::to_string(count));
        for (size_t i = 0; i < count; ++i) {
            const float value = Get<float>(block.data() + 4 * i);
            const bool inTable = i < table.size();
            if (SameBits(value, inTable ? defaults[i] : 0.0f)) continue;
            const std::string name = inTable ? std::string(table[i].name) : std::string("p").append(std::to_string(i));
            Line("    " + name + " = " + ParameterValue::Format(inTable ? &table[i] : nullptr, value));
        }
        const int32_t sizeField = Get<int32_t>(block.data() + 4 * count);
        if (sizeField != int32_t(block.size())) Line("    sizeField = " + std::to_string(sizeField));
    }

    void Sampler(size_t t, size_t d, const std::vector<uint8_t>& block, std::vector<SongDumper::File>* files) {
        if (block.empty()) return;
        const int32_t compressed = Get<int32_t>(block.data());
        const int32_t uncompressed = Get<int32_t>(block.data() + 4);
        const size_t extra = Get<uint16_t>(block.data() + kExtraSizeOffset);
        const size_t dataAt = kSamplerHeaderBytes + extra;
        const std::span<const uint8_t> record(block.data() + 8, dataAt - 8);
        const std::span<const uint8_t> blocks(block.data() + dataAt, size_t(compressed));
        SongDumper::File file;
        file.name = sampleStem + "-track" + std::to_string(t) + "-device" + std::to_string(d) + ".wav";
        file.bytes = WavFile::GsmFile(record, uint32_t(uncompressed) / 2, blocks);
        Line("    sample = \"" + file.name + "\"");
        // The recording's fact chunk carries U / 2 samples: an odd or negative
        // U has to be written out.
        if (uncompressed % 2 != 0 || uncompressed < 0) Line("    uncompressedSize = " + std::to_string(uncompressed));
        files->push_back(std::move(file));
    }

    const SongWriter& song;
    const std::string& sampleStem;
    std::string out;
};

}  // namespace

bool SongDumper::Dump(std::span<const uint8_t> data, const std::string& sampleStem, std::string* text,
                      std::vector<File>* files, std::string* error) {
    SongWriter song(0, 0, 0.0);
    if (!SongDecoder::Decode(data, &song)) {
        *error = "not a well-formed song (songtool check says why)";
        return false;
    }
    Dumper dumper(song, sampleStem);
    dumper.rawEvents.assign(song.tracks.size(), false);
    // Note patterns are tried first; a track whose notes do not come back in
    // the same order is written event by event.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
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
            *error = "internal error: the dump does not build: " + sourceError.Text("dump");
            return false;
        }
        if (rebuilt.size() == data.size() && std::equal(rebuilt.begin(), rebuilt.end(), data.begin())) return true;
        SongWriter again(0, 0, 0.0);
        if (!SongDecoder::Decode(rebuilt, &again) || again.tracks.size() != song.tracks.size()) break;
        bool changed = false;
        for (size_t t = 0; t < song.tracks.size(); ++t) {
            if (!dumper.rawEvents[t] && !SameEvents(again.tracks[t].events, song.tracks[t].events)) {
                dumper.rawEvents[t] = true;
                changed = true;
            }
        }
        if (!changed) break;
    }
    *error = "internal error: the dump does not rebuild the same bytes";
    return false;
}
