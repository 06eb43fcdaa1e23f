#include "tools/song_source/song_compiler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/device_types.h"
#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "dsp/sine.h"
#include "effects/compressor.h"
#include "engine/automation_point.h"
#include "engine/create_device.h"
#include "engine/note_event.h"
#include "song_file/song_check.h"
#include "song_file/song_writer.h"
#include "instruments/gsm_decoder.h"
#include "instruments/gsm_sampler_block.h"
#include "tools/song_source/closest_name.h"
#include "tools/song_source/gsm_encoder.h"
#include "tools/song_source/input_file.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/parameter_value.h"
#include "tools/song_source/quoted.h"
#include "tools/song_source/sample_import.h"
#include "tools/song_source/song_parser.h"
#include "tools/song_source/song_warnings.h"
#include "tools/song_source/wav_file.h"

namespace {

using Place = SongSource::Place;

constexpr int32_t kSamplerType = int32_t(DeviceType::GsmSampler);
constexpr int32_t kCompressorType = int32_t(DeviceType::Compressor);
constexpr int32_t kSideChain = Compressor::SideChain;
constexpr uint16_t kGsmBlockAlign = GsmDecoder::kBlockBytes;
constexpr uint16_t kGsmSamplesPerBlock = GsmDecoder::kBlockSamples;
// Keeps a runaway "times" from filling memory; far beyond any song.
constexpr size_t kMaxTrackEvents = size_t(1) << 22;

int64_t Megabytes(int64_t bytes) { return (bytes + (int64_t(1) << 20) - 1) >> 20; }

// An event with what orders it among events of the same sample: releases of
// pattern notes first (so a note repeated back to back is released before it
// starts again), everything else in the order the source gives it.
struct OrderedEvent {
    int64_t time = 0;
    int32_t rank = 0;
    SongWriter::Event event;
    Place place;  // of the play or event line, for warnings
};

// What one note event costs from the moment it is placed until the song
// plays, at most: its entry in the track's list while that is sorted (with
// room for as many again as the list grows), the event written, what the
// warnings keep of it, its bytes in the song data and the player's copy.
constexpr int64_t kEventBytes = 2 * int64_t(sizeof(OrderedEvent)) + int64_t(sizeof(SongWriter::Event)) +
                                int64_t(sizeof(SongWarnings::Note)) + 7 + int64_t(sizeof(NoteEvent));
// The same for an automation point: its value written, the warnings' time
// and place, its 8 bytes in the song data and the player's copy.
constexpr int64_t kPointBytes =
    2 * int64_t(sizeof(AutomationPoint)) + int64_t(sizeof(int64_t)) + int64_t(sizeof(Place)) + 8;

class Compiler {
public:
    Compiler(const SongSource& song, const std::string& directory, const SongCompiler::FileReader& readFile,
             SourceError* error, std::vector<SourceError>* warnings, int64_t maxMemory)
        : song(song), directory(directory), readFile(readFile), error(error), warnings(warnings), maxMemory(maxMemory) {
        for (size_t t = 0; t < song.tracks.size(); ++t) trackIndex.emplace(song.tracks[t].name, t);
        for (size_t p = 0; p < song.patterns.size(); ++p) patternIndex.emplace(song.patterns[p].name, p);
    }

    bool Run(std::vector<uint8_t>* data, std::optional<SongCheck>* checked) {
        if (song.tempo == 0)
            return Fail(Place{1, 1}, "the song has no tempo: start it with a line such as \"tempo 128\"");
        if (!song.hasLength) {
            return Fail(Place{1, 1},
                        "the song has no length: add a line such as \"length 8 bars\" or \"length 30 s\" "
                        "at the top");
        }
        double seconds = song.lengthSeconds;
        if (!song.lengthInSeconds) {
            seconds = double(song.lengthBeats.numerator) * 60.0 / (double(song.lengthBeats.denominator) * song.tempo);
        }
        if (std::nearbyint(seconds * song.sampleRate) > double(INT32_MAX)) {
            return Fail(song.lengthPlace, "the song is too long: at most " + std::to_string(INT32_MAX) +
                                              " samples at " + std::to_string(song.sampleRate) + " Hz");
        }
        if (song.tracks.empty()) {
            return Fail(Place{1, 1},
                        "the song has no tracks: add at least one (\"track NAME\"); the last one is the "
                        "master");
        }
        songSamples = int64_t(std::nearbyint(seconds * song.sampleRate));
        SongWriter writer(song.tempo, song.sampleRate, seconds);
        facts.assign(song.tracks.size(), SongWarnings::Track());
        for (size_t t = 0; t < song.tracks.size(); ++t) {
            if (!Track(t, &writer.AddTrack())) return false;
        }
        *data = writer.Bytes();
        if (warnings) {
            *warnings = SongWarnings::Find(song, facts, int64_t(std::nearbyint(seconds * song.sampleRate)));
            warnings->insert(warnings->end(), notes.begin(), notes.end());
            std::stable_sort(warnings->begin(), warnings->end(), [](const SourceError& a, const SourceError& b) {
                return a.line != b.line ? a.line < b.line : a.column < b.column;
            });
        }
        // What the source language cannot see coming: the song's memory, its
        // delay lines. The check names the track and device at fault. (Notes,
        // points and recordings were counted as they were built, so that a
        // short source that asks for more than the limit was refused at its
        // line before it took the memory.)
        std::optional<SongCheck> kept;
        const SongCheck& check = (checked ? *checked : kept).emplace(*data, maxMemory);
        if (!check.passed) {
            const size_t t = size_t(check.errorTrack);
            if (check.errorTrack < 0 || t >= song.tracks.size()) {
                return Fail(Place{}, "internal error: the song built does not pass the check: " + check.error);
            }
            const std::vector<SongSource::Device>& devices = song.tracks[t].devices;
            const size_t d = size_t(check.errorDevice);
            const Place place = check.errorDevice >= 0 && d < devices.size() ? devices[d].place : song.tracks[t].place;
            const size_t colon = check.error.find(": ");
            return Fail(place, "the song cannot be played: " +
                                   (colon == std::string::npos ? check.error : check.error.substr(colon + 2)));
        }
        return true;
    }

private:
    bool Fail(Place place, const std::string& message) {
        error->line = place.line;
        error->column = place.column;
        error->message = message;
        return false;
    }

    // Adds what the line at place makes the song need; false past the limit.
    bool Charge(int64_t bytes, Place place) {
        charged += bytes;
        if (charged <= maxMemory) return true;
        return Fail(place, "the song cannot be played: by this line it needs " + std::to_string(Megabytes(charged)) +
                               " MB, more than the " + std::to_string(maxMemory >> 20) + " MB allowed");
    }
    // Whether bytes more fit for a while (the building of one thing).
    bool Room(int64_t bytes, Place place) { return charged + bytes <= maxMemory || Charge(bytes, place); }

    bool Track(size_t index, SongWriter::Track* out) {
        const SongSource::Track& track = song.tracks[index];
        out->gain = track.gain;
        for (const SongSource::Input& input : track.inputs) {
            const auto found = trackIndex.find(input.source);
            const int32_t source = found == trackIndex.end() ? -1 : int32_t(found->second);
            if (source < 0)
                return Fail(input.place, "no track named " + Quoted(input.source) + TrackGuess(input.source));
            if (size_t(source) >= index) {
                return Fail(input.place, "track " + Quoted(input.source) +
                                             " is not above this one: a track can only "
                                             "take input from tracks listed before it");
            }
            out->inputs.push_back({source, input.firstChannel, input.gain});
            SongWarnings::Track& fact = facts[index];
            fact.inputSources.push_back(source);
            if (input.firstChannel > 0 && !fact.hasSideChainInput) {
                fact.hasSideChainInput = true;
                fact.sideChainPlace = input.place;
            }
        }
        // Sends to this track come after its own inputs, in source order.
        for (const SongSource::Send& send : song.sends) {
            const auto bus = trackIndex.find(send.bus);
            if (bus == trackIndex.end()) {
                return Fail(send.busPlace, "no track named " + Quoted(send.bus) + TrackGuess(send.bus));
            }
            if (bus->second != index) continue;
            const auto found = trackIndex.find(send.source);
            if (found == trackIndex.end()) {
                return Fail(send.sourcePlace, "no track named " + Quoted(send.source) + TrackGuess(send.source));
            }
            if (found->second >= index) {
                return Fail(send.sourcePlace, "track " + Quoted(send.source) + " is not above " + Quoted(send.bus) +
                                                  ": a track can only be sent to a track listed after it");
            }
            out->inputs.push_back({int32_t(found->second), 0, send.gain});
            facts[index].inputSources.push_back(int32_t(found->second));
        }
        for (const SongSource::Device& device : track.devices) {
            SongWriter::Device written;
            written.type = uint8_t(device.type);
            const bool ok =
                device.type == kSamplerType ? Sampler(device, &written.state) : Parameters(device, &written.state);
            if (!ok) return false;
            Note(index, out->devices.size(), written);
            out->devices.push_back(std::move(written));
        }
        if (!Events(index, &out->events)) return false;
        for (const SongSource::Automation& automation : track.automations) {
            SongWriter::AutomationRecord record;
            if (!Automation(index, automation, &record)) return false;
            if (track.devices[size_t(record.device)].type == kCompressorType && record.parameter == kSideChain) {
                facts[index].compressorListens = true;
            }
            out->automations.push_back(std::move(record));
        }
        return true;
    }

    // "; did you mean \"lead\"?" for a name close to a track's, else "".
    std::string TrackGuess(const std::string& name) const {
        std::vector<std::string> names;
        for (const SongSource::Track& track : song.tracks) names.push_back(track.name);
        return Guess(ClosestName::Find(name, names));
    }
    std::string PatternGuess(const std::string& name) const {
        std::vector<std::string> names;
        for (const SongSource::Pattern& pattern : song.patterns) names.push_back(pattern.name);
        return Guess(ClosestName::Find(name, names));
    }
    static std::string Guess(const std::string& closest) {
        return closest.empty() ? "" : "; did you mean " + Quoted(closest) + "?";
    }

    // What the build did that the musician should know of ("note: ...").
    void Note(Place place, const std::string& message) {
        notes.push_back({place.line, place.column, "note: " + message});
    }

    // What the warnings need to know of a device.
    void Note(size_t track, size_t index, const SongWriter::Device& device) {
        SongWarnings::Track& fact = facts[track];
        if (kDeviceTypes[device.type].isInstrument && fact.instrument < 0) fact.instrument = int32_t(index);
        if (device.type == int32_t(DeviceType::FmSynth) || device.type == int32_t(DeviceType::SubtractiveSynth)) {
            fact.pitched = true;
        }
        if (device.type == kSamplerType && device.state.empty()) fact.emptySamplers.push_back(int32_t(index));
        float sideChain = 0.0f;
        if (device.type == kCompressorType &&
            device.state.size() >= StateBlock::ValueAt(kSideChain) + sizeof sideChain) {
            sideChain = LoadField<float>(device.state.data() + StateBlock::ValueAt(kSideChain));
            if (sideChain >= 0.5f) {  // as the compressor reads it
                fact.compressorListens = true;
                if (fact.listening < 0) fact.listening = int32_t(index);
            }
        }
    }

    // The common block: the parameter values, then the block size.
    bool Parameters(const SongSource::Device& device, std::vector<uint8_t>* block) {
        const std::span<const ParameterDescription> table = ParameterTable::For(device.type);
        std::vector<float> values = ParameterTable::Defaults(device.type);
        std::optional<int32_t> sizeField;
        std::map<std::string, int32_t> setOn;  // parameter name -> line, for duplicates
        if (!ValueCount(device, &values)) return false;
        for (const SongSource::Setting& setting : device.settings) {
            if (setting.name == "values") continue;
            if (setting.name == "sizeField") {
                int64_t size = 0;
                if (!NumberText::ParseInt(setting.value, &size) || size < INT32_MIN || size > INT32_MAX) {
                    return Fail(setting.valuePlace, "expected a 32-bit whole number, found " + Quoted(setting.value));
                }
                sizeField = int32_t(size);
                continue;
            }
            std::string_view impliedUnit;  // of a second name such as op1Ratio
            const int32_t index = ParameterIndex(device, setting, values.size(), &impliedUnit);
            if (index < 0) return false;
            const std::string key = std::to_string(index);
            if (const auto earlier = setOn.find(key); earlier != setOn.end()) {
                return Fail(setting.namePlace,
                            setting.name + " is already set on line " + std::to_string(earlier->second));
            }
            setOn[key] = setting.namePlace.line;
            const ParameterDescription* entry = size_t(index) < table.size() ? &table[size_t(index)] : nullptr;
            ParameterDescription named{};  // a second name speaks of itself in messages
            if (entry && !impliedUnit.empty()) {
                named = *entry;
                named.name = setting.name;
                entry = &named;
            }
            float value = 0.0f;
            const std::string unit = setting.unit.empty() ? std::string(impliedUnit) : setting.unit;
            if (!Value(entry, setting.value, setting.valuePlace, unit, setting.unitPlace, &value)) return false;
            values[size_t(index)] = value;
        }
        block->clear();
        for (const float value : values) AppendField(*block, value);
        AppendField(*block, sizeField.value_or(StateBlock::Size(int32_t(values.size()))));
        return true;
    }

    // "values = N" resizes *values first: it decides which parameters exist.
    bool ValueCount(const SongSource::Device& device, std::vector<float>* values) {
        for (const SongSource::Setting& setting : device.settings) {
            if (setting.name != "values") continue;
            int64_t count = 0;
            if (!NumberText::ParseInt(setting.value, &count) || count < 0 || count > 100000 || !setting.unit.empty()) {
                return Fail(setting.valuePlace,
                            "expected the number of stored values (a whole number 0..100000), "
                            "found " +
                                Quoted(setting.value));
            }
            values->resize(size_t(count), 0.0f);
        }
        return true;
    }

    // The index of the stored value a setting names (its name, a second
    // name with *impliedUnit, or pN), below valueCount; -1 after saying why.
    int32_t ParameterIndex(const SongSource::Device& device, const SongSource::Setting& setting, size_t valueCount,
                           std::string_view* impliedUnit) {
        int32_t index = ParameterTable::Find(device.type, setting.name);
        if (index < 0) index = ParameterTable::FindAlias(device.type, setting.name, impliedUnit);
        if (index < 0 && setting.name.size() > 1 && setting.name[0] == 'p') {
            int64_t number = 0;
            if (NumberText::ParseInt(std::string_view(setting.name).substr(1), &number) && number >= 0 &&
                number < 100000 && setting.name[1] != '+' && setting.name[1] != '-') {
                index = int32_t(number);
            }
        }
        if (index < 0) {
            UnknownParameter(device, setting.name, setting.namePlace);
            return -1;
        }
        if (size_t(index) >= valueCount) {
            Fail(setting.namePlace, "this " + std::string(kDeviceTypes[size_t(device.type)].name) + " stores " +
                                        std::to_string(valueCount) + " values (values = " + std::to_string(valueCount) +
                                        "), so " + setting.name + " (index " + std::to_string(index) +
                                        ") is not among them");
            return -1;
        }
        return index;
    }

    bool UnknownParameter(const SongSource::Device& device, const std::string& name, Place place) {
        const std::string type(kDeviceTypes[size_t(device.type)].name);
        std::string message = "unknown parameter " + Quoted(name) + " for " + type;
        const std::string suggestion = ParameterTable::Suggest(device.type, name);
        if (!suggestion.empty())
            message += "; did you mean " + Quoted(suggestion) + "?";
        else
            message += " (docs/song-format.md lists its parameters)";
        return Fail(place, message);
    }

    bool Value(const ParameterDescription* entry, const std::string& text, Place textPlace, const std::string& unit,
               Place unitPlace, float* value) {
        const ParameterValue::Parsed parsed = ParameterValue::Parse(entry, text, unit);
        if (!parsed.ok) return Fail(parsed.unitAtFault ? unitPlace : textPlace, parsed.message);
        *value = parsed.value;
        // A whole-number setting (voices, steps, a choice) given normalised
        // past 0..1 reaches a count its range does not hold.
        if (entry && entry->whole && unit == "norm" && std::isfinite(parsed.value) &&
            (parsed.value < 0.0f || parsed.value > 1.0f)) {
            const double reached = entry->toUnit(parsed.value);
            std::string gives = NumberText::Digits(reached, 7);
            if (!entry->unit.empty()) gives += " " + std::string(entry->unit);
            notes.push_back({textPlace.line, textPlace.column,
                             "warning: " + std::string(entry->name) + " = " + text +
                                 " norm lies outside 0..1: it gives " + gives + ", outside the range " +
                                 NumberText::Digits(entry->Lowest(), 7) + ".." +
                                 NumberText::Digits(entry->Highest(), 7) +
                                 (entry->unit.empty() ? "" : " " + std::string(entry->unit)) +
                                 " (write the value in its unit, such as \"" + std::string(entry->name) + " = " +
                                 NumberText::Digits(entry->Highest(), 7) + "\")"});
        }
        return true;
    }

    // A sampler's settings, as the source gives them.
    struct SamplerSettings {
        const SongSource::Setting* sample = nullptr;
        std::optional<int64_t> uncompressed;
        const SongSource::Setting* resample = nullptr;  // "on": a 16-bit mono file is converted too
        const SongSource::Setting* dcBlock = nullptr;   // "on": a high-pass removes any DC offset
    };

    // A recording as the sampler block holds it.
    struct GsmRecording {
        std::vector<uint8_t> record;      // the wave format record
        std::vector<uint8_t> compressed;  // whole GSM blocks
        int64_t size = 0;                 // in bytes, decoded to 16-bit
    };

    // The sampler block: N, U, the wave format record, N bytes of GSM blocks,
    // the total size. Empty when no recording is named.
    bool Sampler(const SongSource::Device& device, std::vector<uint8_t>* block) {
        SamplerSettings settings;
        if (!ReadSamplerSettings(device, &settings)) return false;
        block->clear();
        const SongSource::Setting* sample = settings.sample;
        if (!sample) {
            if (settings.uncompressed) return Fail(device.place, "uncompressedSize needs a sample = FILE.wav");
            return true;
        }
        if (!sample->unit.empty()) {
            return Fail(sample->unitPlace, "unexpected " + Quoted(sample->unit) +
                                               " after the file name (quote a name "
                                               "with spaces: \"my kick.wav\")");
        }
        std::vector<uint8_t> bytes;
        GsmRecording recording;
        if (!ReadSample(*sample, &bytes) || !Recording(settings, bytes, &recording)) return false;
        if (settings.uncompressed) recording.size = *settings.uncompressed;
        const int64_t total =
            GsmSamplerBlock::Size(int64_t(recording.record.size()), int64_t(recording.compressed.size()));
        if (recording.size > INT32_MAX || total > INT32_MAX / 2) {
            return Fail(sample->valuePlace, "the sample " + Quoted(sample->value) + " is too long");
        }
        // The block, built here and kept twice by the player, and the
        // recording it decodes to (16-bit, then floats).
        const int64_t decodedSamples = int64_t(recording.compressed.size() / kGsmBlockAlign) * kGsmSamplesPerBlock;
        if (!Charge(3 * total + decodedSamples * int64_t(sizeof(int16_t) + sizeof(float)), sample->valuePlace)) {
            return false;
        }
        *block = GsmSamplerBlock::Build(recording.record, int32_t(recording.size), recording.compressed);
        return true;
    }

    bool ReadSamplerSettings(const SongSource::Device& device, SamplerSettings* settings) {
        for (const SongSource::Setting& setting : device.settings) {
            if (setting.name == "resample" || setting.name == "dcBlock") {
                if (setting.value != "on" && setting.value != "off") {
                    return Fail(setting.valuePlace, setting.name + " takes on or off, found " + Quoted(setting.value));
                }
                (setting.name == "resample" ? settings->resample : settings->dcBlock) =
                    setting.value == "on" ? &setting : nullptr;
            } else if (setting.name == "sample") {
                if (settings->sample) return Fail(setting.namePlace, "the sampler's sample is already set");
                settings->sample = &setting;
            } else if (setting.name == "uncompressedSize") {
                int64_t size = 0;
                // Stored as it stands; the decoder never relies on it, so even
                // a negative one (from a dumped file) is kept.
                if (!NumberText::ParseInt(setting.value, &size) || size < INT32_MIN || size > INT32_MAX) {
                    return Fail(setting.valuePlace, "expected a size in bytes (a whole number " +
                                                        std::to_string(INT32_MIN) + ".." + std::to_string(INT32_MAX) +
                                                        "), found " + Quoted(setting.value));
                }
                settings->uncompressed = size;
            } else {
                return Fail(setting.namePlace, "a sampler has no parameter " + Quoted(setting.name) +
                                                   "; it takes sample = FILE.wav, resample = on, dcBlock = on (and, "
                                                   "rarely, uncompressedSize = N)");
            }
        }
        return true;
    }

    // The file the sample setting names, relative to the source's folder.
    bool ReadSample(const SongSource::Setting& sample, std::vector<uint8_t>* bytes) {
        std::filesystem::path path(sample.value);
        if (path.is_relative()) path = std::filesystem::path(directory) / path;
        // Reading a recording holds it, and decoding it holds its samples
        // beside it (as many bytes again, or more): refuse before that.
        std::error_code sizeError;
        const uintmax_t fileSize = std::filesystem::file_size(path, sizeError);
        if (!sizeError && !Room(2 * int64_t(std::min<uintmax_t>(fileSize, INT64_MAX / 4)), sample.valuePlace)) {
            return false;
        }
        std::string reason;
        if (!readFile(path.string(), bytes, &reason)) {
            return Fail(sample.valuePlace,
                        "cannot read the sample " + Quoted(sample.value) + " (" + path.string() + "): " + reason);
        }
        return true;
    }

    // A GSM 6.10 file as it is; anything else converted and encoded.
    bool Recording(const SamplerSettings& settings, const std::vector<uint8_t>& bytes, GsmRecording* recording) {
        WavFile wav;
        std::string reason;
        const bool plain = wav.Read(bytes, &reason);  // 16-bit mono PCM or GSM, taken as they are
        if (plain && wav.formatTag == WavFile::kGsmTag && (settings.resample || settings.dcBlock)) {
            return Fail((settings.resample ? settings.resample : settings.dcBlock)->namePlace,
                        "the sample " + Quoted(settings.sample->value) +
                            " is GSM 6.10 already: it is copied as it is, so it cannot be resampled or filtered");
        }
        if (!plain || wav.formatTag == WavFile::kPcmTag) return Encode(settings, bytes, plain, reason, &wav, recording);
        recording->record = wav.formatRecord;
        recording->compressed = wav.data;
        recording->size = wav.hasFact
                              ? int64_t(wav.factSamples) * 2
                              : int64_t(recording->compressed.size() / kGsmBlockAlign) * kGsmSamplesPerBlock * 2;
        return true;
    }

    // Encodes a recording to GSM: a plain 16-bit mono file as it is (unless
    // resample = on), any other through the sample import; the DC blocker
    // if asked for. plain: whether wav read it (else reason says why not).
    bool Encode(const SamplerSettings& settings, const std::vector<uint8_t>& bytes, bool plain,
                const std::string& reason, WavFile* wav, GsmRecording* recording) {
        const SongSource::Setting& sample = *settings.sample;
        std::vector<int16_t> samples = std::move(wav->samples);
        uint32_t rate = wav->sampleRate;
        if (!plain || settings.resample) {
            SampleImport::Result imported;
            std::string importError;
            if (!SampleImport::Convert(bytes, song.sampleRate, &imported, &importError)) {
                return Fail(sample.valuePlace, "the sample " + Quoted(sample.value) + ": " +
                                                   (plain ? importError : reason) +
                                                   "; expected a WAV file (8, 16, 24 or 32-bit, or float; "
                                                   "any channels and rate) or a GSM 6.10 WAV file");
            }
            samples = std::move(imported.samples);
            rate = uint32_t(imported.sampleRate);
            Note(sample.valuePlace, "the sample " + Quoted(sample.value) + " is " + imported.done);
        } else if (int32_t(rate) != song.sampleRate) {
            Note(sample.valuePlace, "the sample " + Quoted(sample.value) + " is at " + std::to_string(rate) +
                                        " Hz and plays at the song's " + std::to_string(song.sampleRate) +
                                        " Hz, so faster or slower; \"resample = on\" converts it");
        }
        if (settings.dcBlock) {
            SampleImport::BlockDc(&samples, int32_t(rate));
            Note(settings.dcBlock->namePlace, "the sample " + Quoted(sample.value) + " went through the DC blocker");
        }
        recording->compressed = GsmEncoder::Encode(samples);
        recording->record = GsmFormatRecord(rate);
        recording->size = int64_t(samples.size()) * 2;
        return true;
    }

    // The wave format record of mono GSM 6.10 at rate.
    static std::vector<uint8_t> GsmFormatRecord(uint32_t rate) {
        std::vector<uint8_t> record;
        AppendField(record, WavFile::kGsmTag);
        AppendField(record, uint16_t(1));
        AppendField(record, rate);
        AppendField(record, GsmEncoder::AverageBytesPerSecond(rate));
        AppendField(record, kGsmBlockAlign);
        AppendField(record, uint16_t(0));
        AppendField(record, uint16_t(2));
        AppendField(record, kGsmSamplesPerBlock);
        return record;
    }

    bool Samples(const SongSource::Time& time, int64_t* samples) {
        if (time.isSamples) {
            *samples = time.samples;
            return true;
        }
        const std::optional<int32_t> converted = time.beats.ToSamples(song.tempo, song.sampleRate);
        if (!converted) return Fail(time.place, "this position lies beyond what a song can hold");
        *samples = *converted;
        return true;
    }

    // The notes of a pattern played on track, each as a start and a release.
    bool PlayEvents(const SongSource::Track& track, const SongSource::Play& play, std::vector<OrderedEvent>* events) {
        const auto found = patternIndex.find(play.pattern);
        const SongSource::Pattern* pattern = found == patternIndex.end() ? nullptr : &song.patterns[found->second];
        if (!pattern) return Fail(play.place, "no pattern named " + Quoted(play.pattern) + PatternGuess(play.pattern));
        for (int32_t k = 0; k < play.times && !pattern->notes.empty(); ++k) {
            std::optional<BeatTime> start = pattern->length.Times(BeatTime::Beats(k));
            if (start) start = start->Plus(play.at);
            for (const SongSource::Note& note : pattern->notes) {
                const int32_t pitch = note.note + play.transpose;
                if (pitch < 0 || pitch > 255) {
                    return Fail(play.place, "transposing note " + std::to_string(note.note) + " by " +
                                                std::to_string(play.transpose) + " gives " + std::to_string(pitch) +
                                                ", outside 0..255");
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
                std::optional<int32_t> onSample = on ? on->ToSamples(song.tempo, song.sampleRate) : std::nullopt;
                std::optional<int32_t> offSample = off ? off->ToSamples(song.tempo, song.sampleRate) : std::nullopt;
                if (!onSample || !offSample) {
                    return Fail(play.place, "this play reaches beyond what a song can hold (" +
                                                std::to_string(INT32_MAX) + " samples)");
                }
                if (events->size() >= kMaxTrackEvents) {
                    return Fail(play.place,
                                "too many notes in this track (more than " + std::to_string(kMaxTrackEvents / 2) + ")");
                }
                if (!Charge(2 * kEventBytes, play.place)) return false;
                events->push_back({*onSample, 1, {0, 0, uint8_t(pitch), uint8_t(note.velocity)}, play.place});
                events->push_back({*offSample, 0, {0, 1, uint8_t(pitch), 0}, play.place});
            }
        }
        return true;
    }

    bool Events(size_t index, std::vector<SongWriter::Event>* out) {
        const SongSource::Track& track = song.tracks[index];
        std::vector<OrderedEvent> events;
        for (const SongSource::Play& play : track.plays) {
            if (!PlayEvents(track, play, &events)) return false;
        }
        for (const SongSource::Event& event : track.events) {
            int64_t time = 0;
            if (!Samples(event.at, &time) || !Charge(kEventBytes, event.place)) return false;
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
            facts[index].notes.push_back({event.time, event.event.kind, event.event.note, event.place});
        }
        return true;
    }

    bool Automation(size_t index, const SongSource::Automation& automation, SongWriter::AutomationRecord* record) {
        const SongSource::Track& track = song.tracks[index];
        const int32_t found = AutomatedDevice(track, automation);
        if (found < 0) return false;
        const SongSource::Device& device = track.devices[size_t(found)];
        const int32_t count = int32_t(DeviceParameters(device.type).size());
        int32_t parameter = ParameterTable::Find(device.type, automation.parameter);
        std::string_view impliedUnit;  // of a second name such as op1Ratio
        if (parameter < 0) parameter = ParameterTable::FindAlias(device.type, automation.parameter, &impliedUnit);
        if (parameter < 0) {
            if (count == 0) return Fail(automation.parameterPlace, "a sampler has no parameters to automate");
            return UnknownParameter(device, automation.parameter, automation.parameterPlace);
        }
        if (automation.points.empty() && !automation.hasLfo) {
            return Fail(automation.devicePlace,
                        "expected points under this automate line, one a line: a position and "
                        "a value, such as \"5:1 800 Hz\"");
        }
        record->device = found;
        record->parameter = parameter;
        const ParameterDescription* entry = &ParameterTable::For(device.type)[size_t(parameter)];
        ParameterDescription named{};  // a second name speaks of itself in messages
        if (!impliedUnit.empty()) {
            named = *entry;
            named.name = automation.parameter;
            entry = &named;
        }
        if (automation.hasLfo) return Lfo(index, automation.lfo, entry, impliedUnit, record);
        return Points(index, automation, entry, impliedUnit, record);
    }

    // The index of the one device of track that automation names; -1 after
    // saying why (none, or more than one, has that name).
    int32_t AutomatedDevice(const SongSource::Track& track, const SongSource::Automation& automation) {
        int32_t found = -1;
        int32_t matches = 0;
        for (size_t d = 0; d < track.devices.size(); ++d) {
            if (track.devices[d].name != automation.device) continue;
            if (matches++ == 0) found = int32_t(d);
        }
        if (matches == 0) {
            std::string names;
            for (const SongSource::Device& device : track.devices) names += (names.empty() ? "" : ", ") + device.name;
            Fail(automation.devicePlace, "no device named " + Quoted(automation.device) + " in track " +
                                             Quoted(track.name) +
                                             (names.empty() ? " (it has none)" : " (it has " + names + ")"));
            return -1;
        }
        if (matches > 1) {
            Fail(automation.devicePlace, std::to_string(matches) + " devices of this track are called " +
                                             Quoted(automation.device) +
                                             "; name them (device TYPE NAME) and "
                                             "automate one by its name");
            return -1;
        }
        return found;
    }

    // An automation's points, in time order, each value in entry's terms.
    bool Points(size_t index, const SongSource::Automation& automation, const ParameterDescription* entry,
                std::string_view impliedUnit, SongWriter::AutomationRecord* record) {
        int64_t previous = 0;
        for (const SongSource::Point& point : automation.points) {
            int64_t time = 0;
            if (!Samples(point.at, &time) || !Charge(kPointBytes, point.at.place)) return false;
            if (time < previous) {
                return Fail(point.at.place, "this point comes before the one above it; points go in time order");
            }
            previous = time;
            facts[index].pointTimes.push_back(time);
            facts[index].pointPlaces.push_back(point.at.place);
            float value = 0.0f;
            const std::string unit = point.unit.empty() ? std::string(impliedUnit) : point.unit;
            if (!Value(entry, point.value, point.valuePlace, unit, point.unitPlace, &value)) return false;
            record->points.push_back({int32_t(time), value});
        }
        return true;
    }

    // An lfo's points: the wave between the stored values of its low and
    // high, from its start to its end, one cycle every note value. Sine
    // takes kSinePoints points a cycle (straight lines between them), the
    // other shapes their corners: two points at one time make a jump.
    bool Lfo(size_t index, const SongSource::Lfo& lfo, const ParameterDescription* entry, std::string_view impliedUnit,
             SongWriter::AutomationRecord* record) {
        float low = 0.0f;
        float high = 0.0f;
        for (auto [point, value] : {std::pair{&lfo.low, &low}, std::pair{&lfo.high, &high}}) {
            const std::string unit = point->unit.empty() ? std::string(impliedUnit) : point->unit;
            if (!Value(entry, point->value, point->valuePlace, unit, point->unitPlace, value)) return false;
        }
        int64_t from = 0;
        int64_t to = songSamples;
        if (lfo.hasFrom && !Samples(lfo.from, &from)) return false;
        if (lfo.hasTo && !Samples(lfo.to, &to)) return false;
        if (to <= from) return Fail(lfo.place, "the lfo ends before it starts: give it \"to\" a later position");
        const double cycle = double(lfo.cycle.numerator) / double(lfo.cycle.denominator) * 60.0 / song.tempo *
                             song.sampleRate;  // samples
        const std::vector<std::pair<double, double>> corners = LfoCorners(lfo.shape);
        const double cycles = double(to - from) / cycle;
        if (cycles * double(corners.size()) > double(kMaxLfoPoints)) {
            return Fail(lfo.place, "this lfo would take more than " + std::to_string(kMaxLfoPoints) +
                                       " points: give it a slower rate or a shorter stretch (from, to)");
        }
        auto stored = [&](double y) { return float((1.0 - y) * double(low) + y * double(high)); };
        auto add = [&](int64_t time, float value) {
            record->points.push_back({int32_t(time), value});
            facts[index].pointTimes.push_back(time);
            facts[index].pointPlaces.push_back(lfo.place);
        };
        // Where the wave is at a phase of its cycle, 0..1: between corners.
        auto wave = [&corners](double phase) {
            for (size_t k = 1; k < corners.size(); ++k) {
                if (phase < corners[k].first) {
                    const auto& [p0, y0] = corners[k - 1];
                    const auto& [p1, y1] = corners[k];
                    return y0 + (y1 - y0) * (phase - p0) / (p1 - p0);
                }
            }
            return corners.back().second;
        };
        // A cycle's first corner is the one before's last, unless the wave
        // jumps there (saw, square): then both, at one time.
        const bool continuous = corners.front().second == corners.back().second;
        for (int64_t c = 0;; ++c) {
            for (size_t k = 0; k < corners.size(); ++k) {
                if (c > 0 && k == 0 && continuous) continue;
                const int64_t time = int64_t(std::nearbyint(double(from) + (double(c) + corners[k].first) * cycle));
                if (time >= to) {
                    // Cut at the end, with the value the wave has there.
                    const double phase = double(to - from) / cycle;
                    add(to, stored(time == to ? corners[k].second : wave(phase - std::floor(phase))));
                    return true;
                }
                add(time, stored(corners[k].second));
            }
        }
    }

    // The corners of one cycle of a shape: (phase, where between low and
    // high).
    static std::vector<std::pair<double, double>> LfoCorners(const std::string& shape) {
        if (shape == "triangle") return {{0.0, 0.5}, {0.25, 1.0}, {0.75, 0.0}, {1.0, 0.5}};
        if (shape == "square") return {{0.0, 1.0}, {0.5, 1.0}, {0.5, 0.0}, {1.0, 0.0}};
        if (shape != "sine") return {{0.0, 0.0}, {1.0, 1.0}};
        std::vector<std::pair<double, double>> corners;
        for (int32_t k = 0; k < kSinePoints; ++k) {
            corners.push_back({double(k) / kSinePoints, 0.5 + 0.5 * Sin(kTwoPi * k / kSinePoints)});
        }
        corners.push_back({1.0, corners.front().second});
        return corners;
    }

    static constexpr int32_t kSinePoints = 16;
    static constexpr int64_t kMaxLfoPoints = 1000000;
    static constexpr double kTwoPi = 6.283185307179586;

    const SongSource& song;
    const std::string& directory;
    const SongCompiler::FileReader& readFile;
    SourceError* error;
    std::vector<SourceError>* warnings;
    int64_t maxMemory;
    int64_t songSamples = 0;  // the song's length
    int64_t charged = 0;      // what the notes, points and recordings built so far need, to build and to play
    std::vector<SongWarnings::Track> facts;  // per track
    std::vector<SourceError> notes;
    std::unordered_map<std::string, size_t> trackIndex;    // by name
    std::unordered_map<std::string, size_t> patternIndex;  // by name
};

}  // namespace

bool SongCompiler::Compile(const SongSource& song, const std::string& directory, const FileReader& readFile,
                           std::vector<uint8_t>* data, SourceError* error, std::vector<SourceError>* warnings,
                           int64_t maxMemory, std::optional<SongCheck>* checked) {
    Compiler compiler(song, directory, readFile, error, warnings, maxMemory);
    return compiler.Run(data, checked);
}

bool SongCompiler::Build(std::string_view text, const std::string& directory, const FileReader& readFile,
                         std::vector<uint8_t>* data, SourceError* error, std::vector<SourceError>* warnings) {
    SongSource song;
    if (!SongParser::Parse(text, &song, error)) return false;
    return Compile(song, directory, readFile, data, error, warnings);
}

bool SongCompiler::ReadFromDisk(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    return InputFile::Read(path, bytes, error) == InputFile::Result::Read;
}
