/*
 * Writes a compiled track back out as song-source lines: the track header, gain, inputs, devices,
 * the play lines passed in, events and automations. Values that match their defaults are left out,
 * and the comparisons are made on exact float bits so that the text reads back to the same state.
 * Gains are written in decibels only when a short decibel figure converts back to the identical
 * float. A sampler's recording is extracted into a WAV file added to files, and an automation that
 * LfoWave recognises is written as a single lfo line instead of its individual points.
 */
#include "tools/song_source/track_dump.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "devices/device_type.h"
#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "dsp/powers.h"
#include "engine/device_types.h"
#include "instruments/gsm_sampler_block.h"
#include "tools/song_source/lfo_wave.h"
#include "tools/song_source/note_name.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/parameter_value.h"
#include "tools/song_source/song_source.h"
#include "tools/song_source/wav_file.h"

namespace {

// The comparison is on bit patterns rather than with ==: -0.0 differs from 0.0, and a NaN matches
// an identical NaN.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void TrackDump::Track(const SongModel::Track& track, size_t t, bool asNotes, const std::vector<std::string>& plays,
                      std::vector<SongDumper::File>* files) {
    Line("");
    Line("track " + names.Track(t));
    if (!SameBits(track.gain, 1.0f)) Line("  gain " + Gain(track.gain));
    for (const TrackInput& input : track.inputs) {
        // firstChannel 2 is written as a side-chain input and 1 as an input with "channel 1";
        // every other value is written as a plain input.
        std::string line = input.firstChannel == 2 ? "  sidechain " : "  input ";
        line += names.Track(size_t(input.sourceTrack));
        if (!SameBits(input.gain, 1.0f)) line.append(" ").append(Gain(input.gain));
        if (input.firstChannel == 1) line += " channel 1";
        Line(line);
    }
    const std::vector<std::string>& deviceNames = names.Devices(t);
    for (size_t d = 0; d < track.devices.size(); ++d) {
        const SongModel::Device& device = track.devices[d];
        const std::string_view type = kDeviceTypes[device.type].name;
        // The device's name is omitted when it is the same as its type name.
        Line(deviceNames[d] == type ? "  device " + std::string(type)
                                    : "  device " + std::string(type) + " " + deviceNames[d]);
        if (device.type == int32_t(DeviceType::GsmSampler)) {
            Sampler(t, d, device.state, files);
        } else {
            Parameters(device);
        }
    }
    for (const std::string& play : plays) Line(play);
    // When asNotes is set, the events are not written here.
    if (!asNotes) {
        for (const SongModel::Event& event : track.events) Line("  " + Event(event));
    }
    Automations(track, t);
}

std::string TrackDump::Event(const SongModel::Event& event) const {
    std::string line = "event " + times.Where(event.time) + " ";
    int32_t usual = 0;
    // Kind 0 is a note on, whose velocity is left out when it equals the default. Any other kind
    // omits its velocity only when it is 0.
    if (event.kind == 0) {
        line += "on";
        usual = SongSource::kDefaultVelocity;
    } else if (event.kind == 1) {
        line += "off";
    } else {
        line += "kind " + std::to_string(event.kind);
    }
    line.append(" ").append(NoteName::Format(event.note));
    if (event.velocity != usual) line.append(" ").append(std::to_string(event.velocity));
    return line;
}

void TrackDump::Parameters(const SongModel::Device& device) {
    const std::vector<uint8_t>& block = device.state;
    const std::span<const ParameterDescription> table = ParameterTable::For(device.type);
    const std::vector<float>& defaults = ParameterTable::Defaults(device.type);
    const size_t count = size_t(StateBlock::ValueCount(int32_t(block.size())));
    // A block whose value count differs from the parameter table is marked so that its length
    // reads back the same.
    if (count != table.size()) Line("    values = " + std::to_string(count));
    for (size_t i = 0; i < count; ++i) {
        const float value = LoadField<float>(block.data() + StateBlock::ValueAt(int32_t(i)));
        const bool inTable = i < table.size();
        // Values at their default are skipped. Values beyond the table are compared against 0 and
        // named "p" followed by their index.
        if (SameBits(value, inTable ? defaults[i] : 0.0f)) continue;
        const std::string name = inTable ? std::string(table[i].name) : std::string("p").append(std::to_string(i));
        Line("    " + name + " = " + ParameterValue::Format(inTable ? &table[i] : nullptr, value));
    }
    // The stored size field is written out only when it disagrees with the block's real size.
    const int32_t sizeField = LoadField<int32_t>(block.data() + StateBlock::SizeAt(int32_t(count)));
    if (sizeField != int32_t(block.size())) Line("    sizeField = " + std::to_string(sizeField));
}

void TrackDump::Sampler(size_t t, size_t d, const std::vector<uint8_t>& block, std::vector<SongDumper::File>* files) {
    const std::optional<GsmSamplerBlock> parts = GsmSamplerBlock::Parts(block.data(), int32_t(block.size()));
    // A block that cannot be split into its parts produces no sample line and no file.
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

std::string TrackDump::Gain(float gain) {
    // Only gains that are positive and finite are tried in dB. Scales 1, 10 and 100 try whole,
    // tenth and hundredth dB in turn, so the shortest figure that converts back to the same bits
    // wins; a gain parsed from "-6 dB" prints as "-6 dB".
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

// 20 log10(gain) for a finite gain above 0, to within about 1e-14 dB:
// near enough to find a short figure, which is then checked against the
// parser's own conversion.
double TrackDump::ApproximateDecibels(float gain) {
    int exponent = 0;
    double m = std::frexp(double(gain), &exponent);  // gain = m 2^exponent, m in [0.5, 1)
    // Doubling m below √½ moves it into [0.707, 1.414), which keeps s small. Example: gain 0.5
    // gives m = 0.5 with exponent 0, which becomes m = 1 with exponent -1, so s = 0 and the result
    // is -ln 2 × 8.686 ≈ -6.0206 dB.
    if (m < 0.7071067811865476) {
        m *= 2.0;
        exponent -= 1;
    }
    // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), |s| < 0.172
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 0.0;
    // Horner's rule sums 1 + s²/3 + s⁴/5 + … + s²⁴/25, working from the last term back to the
    // first.
    for (int k = 25; k >= 1; k -= 2) sum = sum * s2 + 1.0 / k;
    // The constant is ln 2, which adds the power-of-two part.
    const double ln = exponent * 0.6931471805599453 + 2.0 * s * sum;
    return ln * 8.685889638065037;  // 20 / ln 10
}

void TrackDump::Automations(const SongModel::Track& track, size_t t) {
    const std::vector<std::string>& deviceNames = names.Devices(t);
    for (const SongModel::Automation& automation : track.automations) {
        const SongModel::Device& device = track.devices[size_t(automation.device)];
        const ParameterDescription& entry = ParameterTable::For(device.type)[size_t(automation.parameter)];
        Line("  automate " + deviceNames[size_t(automation.device)] + " " + std::string(entry.name));
        // An automation that LfoWave recognises is written as one lfo line instead of its points.
        if (const std::optional<LfoWave::Line> lfo =
                LfoWave::Recognise(automation.points, times.tempo, times.sampleRate)) {
            Line("    " + Lfo(*lfo, entry));
            continue;
        }
        for (const AutomationPoint& point : automation.points) {
            Line("    " + times.Where(point.time) + " " + ParameterValue::Format(&entry, point.value));
        }
    }
}

std::string TrackDump::Lfo(const LfoWave::Line& lfo, const ParameterDescription& entry) const {
    // The note value: a cycle of n/d beats is n/(4d) whole notes.
    const std::optional<BeatTime> wholeNotes = BeatTime::Make(lfo.cycle.numerator, lfo.cycle.denominator * 4);
    std::string line = "lfo " + lfo.shape + " " + wholeNotes->Text() + " " + ParameterValue::Format(&entry, lfo.low) +
                       " " + ParameterValue::Format(&entry, lfo.high);
    // "from" is left out at sample 0, and "to" is left out when the wave runs to songSamples.
    if (lfo.from != 0) line += " from " + times.Where(lfo.from);
    if (lfo.to != songSamples) line += " to " + times.Where(lfo.to);
    return line;
}
