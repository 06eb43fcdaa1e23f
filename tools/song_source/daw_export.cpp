/*
 * Builds in memory, as paths and bytes, the files a sequencer reads. The MIDI file comes first.
 * Then every device of every track gets an LV2 preset, plus a WAV file beside each sampler whose
 * state parses as a recording. The bundle's manifest, listing every preset, comes last. After
 * that, the kinds of content the files cannot carry are added to the reports.
 */
#include "tools/song_source/daw_export.h"

#include <optional>

#include "devices/device_type.h"
#include "engine/device_types.h"
#include "instruments/gsm_sampler_block.h"
#include "tools/song_source/midi_export.h"
#include "tools/song_source/preset_writer.h"
#include "tools/song_source/wav_file.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// "07": the track's number, as wide as the last one's, so that the files
// list in the song's order.
std::string Number(size_t t, size_t count) {
    std::string number = std::to_string(t);
    // Pads with zeros to the width of count - 1: with 12 tracks, track 7 becomes "07" and track 11
    // stays "11".
    return std::string(std::to_string(count - 1).size() - number.size(), '0') + number;
}

// What the song holds that the files cannot, counted by kind.
void ReportNotCarried(const SongModel& song, std::vector<std::string>* reports) {
    size_t gains = 0, inputs = 0, automations = 0, odd = 0;
    for (const SongModel::Track& track : song.tracks) {
        // The comparison counts as 0 or 1, so this counts tracks whose gain is not exactly 1.
        gains += track.gain != 1.0f;
        inputs += track.inputs.size();
        automations += track.automations.size();
        for (const SongModel::Device& device : track.devices) {
            if (device.type == uint8_t(DeviceType::GsmSampler)) {
                const auto parts = GsmSamplerBlock::Parts(device.state.data(), int32_t(device.state.size()));
                // The WAV is given half the uncompressed size, so an odd size comes back rounded
                // down.
                odd += parts && parts->uncompressedSize % 2 != 0;
            }
        }
    }
    auto say = [&](size_t count, const std::string& what) {
        if (count) reports->push_back(std::to_string(count) + " " + what);
    };
    say(gains, "track gains other than 1: set them on the sequencer's faders");
    say(inputs, "inputs and side-chains (the routing): make them with the sequencer's buses and sends");
    say(automations, "automations: draw them in the sequencer, or keep them in the song source");
    say(odd, "recordings with an odd uncompressed size: the size comes back rounded down to even");
}

}  // namespace

std::vector<DawExport::File> DawExport::Export(const SongModel& song, std::span<const std::string> trackNames,
                                               int32_t beatsPerBar, const std::string& stem,
                                               std::vector<std::string>* reports) {
    std::vector<File> files;
    files.push_back({stem + ".mid", MidiExport::Export(song, trackNames, beatsPerBar, reports).Bytes()});
    const std::string bundle = stem + ".lv2/";
    std::vector<PresetWriter::Entry> entries;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const SongModel::Track& track = song.tracks[t];
        // A track beyond the given names is called "master" if it is the last, otherwise "track"
        // plus its index.
        const std::string name = t < trackNames.size()         ? trackNames[t]
                                 : t + 1 == song.tracks.size() ? std::string("master")
                                                               : "track" + std::to_string(t);
        for (size_t d = 0; d < track.devices.size(); ++d) {
            const SongModel::Device& device = track.devices[d];
            if (device.type >= kDeviceTypeCount) continue;  // a song that passed its check has none
            const std::string file = Number(t, song.tracks.size()) + "-" + name + "-" + std::to_string(d + 1) + "-" +
                                     std::string(kDeviceTypes[device.type].name);
            // The first device is labelled with the track's name alone, e.g. "lead", and later
            // ones add their place, e.g. "lead 2".
            const std::string label = d == 0 ? name : name + " " + std::to_string(d + 1);
            std::string recording;
            // Parts is tried on every device, but its result is used only for samplers.
            const auto parts = GsmSamplerBlock::Parts(device.state.data(), int32_t(device.state.size()));
            if (device.type == uint8_t(DeviceType::GsmSampler) && parts) {
                recording = file + ".wav";
                files.push_back(
                    {bundle + recording,
                     WavFile::GsmFile(parts->formatRecord, uint32_t(parts->uncompressedSize) / 2, parts->compressed)});
            }
            files.push_back({bundle + file + ".ttl", Bytes(PresetWriter::Preset(device, label, recording, reports))});
            // Manifest entries name presets relative to the bundle folder, without its prefix.
            entries.push_back({file + ".ttl", device.type, label});
        }
    }
    files.push_back({bundle + "manifest.ttl", Bytes(PresetWriter::Manifest(entries))});
    // Appended after the MIDI and preset writers have added their own reports.
    ReportNotCarried(song, reports);
    return files;
}
