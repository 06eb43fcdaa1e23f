// make_fuzz_seeds SOURCE_DIR OUT_DIR: writes the seed inputs of the fuzz
// targets into OUT_DIR/<target>/: the embedded song's source and song data,
// small songs with every device type and odd layouts, their dumps, and
// short recordings. Seeds are generated, never committed.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "engine/create_device.h"
#include "song_file/song_writer.h"
#include "instruments/gsm_sampler_block.h"
#include "song_file/song_decoder.h"
#include "tools/song_source/midi_export.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/song_dumper.h"
#include "tools/song_source/wav_file.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that does not open gives an empty vector rather than an
// error.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const fs::path& path, const Bytes& bytes) {
    // True only when the file opened and every byte went out, since the stream's state records
    // both failures.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::vector<float> Values(int32_t count, uint32_t seed) {
    std::vector<float> values;
    for (int32_t i = 0; i < count; ++i) {
        // Each step keeps 24 of the state's 32 bits, so every value is exact in a float and lies
        // in [0, 1). With seed 1, the state becomes 1015568748, which shifts to 3967065, giving
        // about 0.2365.
        seed = seed * 1664525u + 1013904223u;
        values.push_back(float(seed >> 8) / float(1 << 24));
    }
    return values;
}

// A short song with every device type, inputs of every kind, automation,
// notes and a GSM recording taken from the given block.
Bytes EveryDevice(const Bytes& samplerBlock, int32_t rate) {
    SongModel song(128, rate, 0.25);
    SongModel::Track& sampler = song.AddTrack(0.7f);
    // The sampler's block is raw bytes, not parameter values, so it goes into the device list as
    // it is instead of through AddDevice.
    sampler.devices.push_back({uint8_t(DeviceType::GsmSampler), samplerBlock});
    sampler.Note(0, 100, 60).Note(3000, 100, 60);
    SongModel::Track& synths = song.AddTrack();
    synths.AddDevice(uint8_t(DeviceType::FmSynth), Values(24, 1));
    synths.AddDevice(uint8_t(DeviceType::SubtractiveSynth), Values(40, 2));
    synths.Note(10, 2000, 64).Note(500, 1500, 67);
    synths.Automate(1, 17, {{0, 0.2f}, {4000, 0.9f}});
    SongModel::Track& effects = song.AddTrack();
    effects.Input(0).Input(1, 0.5f).Input(0, 1.0f, 2);
    // The devices are added to an empty track in order, so the device of type `type` sits at index
    // type - 3, which is the index Automate is given. Each device gets exactly as many values as
    // its type has parameters.
    for (int32_t type = 3; type < kDeviceTypeCount; ++type) {
        effects.AddDevice(uint8_t(type), Values(int32_t(DeviceParameters(type).size()), uint32_t(type)));
        effects.Automate(type - 3, 0, {{0, 0.1f}, {2000, 0.6f}});
    }
    // The last track is the master, so this one takes the effects track's output as the song's
    // output.
    song.AddTrack().Input(2);
    return SongWriter::Bytes(song);
}

// Layouts the format allows but the tools rarely see.
Bytes OddLayouts() {
    SongModel song(999, 8000, 1.0 / 3.0);
    // A gain of negative zero.
    SongModel::Track& track = song.AddTrack(-0.0f);
    track.AddDevice(uint8_t(DeviceType::FmSynth), Values(3, 9));  // fewer values
    // These values run outside 0 to 1 and end in a NaN.
    track.AddDevice(uint8_t(DeviceType::Distortion), {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 7.0f, std::nanf("")});
    // A sampler with an empty block.
    track.devices.push_back({uint8_t(DeviceType::GsmSampler), {}});
    track.events.push_back({5, 7, 200, 255});
    track.events.push_back({5, 1, 60, 3});
    track.Note(9, 0, 61).Note(2, 40, 255, 0);
    // Two points share position 0, and the first of them is infinite.
    track.Automate(0, 23, {{0, std::numeric_limits<float>::infinity()}, {0, -1.0f}, {100, 2.0f}});
    // A track gain far below the smallest normal float.
    song.AddTrack(1e-30f).Input(0, 2.0f, 1);
    return SongWriter::Bytes(song);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path out = argv[2];
    // Creates one directory per fuzz target and keeps any that already exist.
    for (const char* target : {"song_data", "song_dump", "song_source", "wav_file", "library_load", "midi_file"})
        fs::create_directories(out / target);

    std::vector<std::pair<std::string, Bytes>> songs;
    std::vector<std::pair<std::string, Bytes>> texts;
    const Bytes songText = ReadAll(source / "data/song.txt");
    texts.push_back({"embedded.txt", songText});
    Bytes embedded;
    SourceError error;
    // If the embedded song does not build, the run ends with the compiler's message before any
    // seed is written.
    if (!SongCompiler::Build(std::string(songText.begin(), songText.end()), (source / "data").string(),
                             SongCompiler::ReadFromDisk, &embedded, &error)) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.Text("data/song.txt").c_str());
        return 1;
    }
    songs.push_back({"embedded.bin", embedded});

    // A GSM recording from the test fixture, and a short PCM one.
    const Bytes gsmWav = ReadAll(source / "tests/data/gsm/sweep_noise.wav");
    std::vector<int16_t> tone(300);
    // A sine with a period of about 90 samples, so roughly 3.3 cycles; the peak of 12000 fits in
    // int16_t.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(12000.0 * std::sin(double(i) * 0.07));
    const Bytes pcmWav = WavFile::PcmFile(44100, tone);
    WavFile gsm;
    std::string reason;
    if (!gsm.Read(gsmWav, &reason)) {
        std::fprintf(stderr, "make_fuzz_seeds: sweep_noise.wav: %s\n", reason.c_str());
        return 1;
    }
    const Bytes block = GsmSamplerBlock::Build(gsm.formatRecord, int32_t(2 * gsm.factSamples), gsm.data);
    songs.push_back({"every-device.bin", EveryDevice(block, 44100)});
    songs.push_back({"every-device-8k.bin", EveryDevice(block, 8000)});
    songs.push_back({"odd-layouts.bin", OddLayouts()});

    // Every song seeds the three targets that take song data. Only songs that dump also add their
    // source text to the source seeds.
    for (const auto& [name, bytes] : songs) {
        WriteAll(out / "song_data" / name, bytes);
        WriteAll(out / "song_dump" / name, bytes);
        WriteAll(out / "library_load" / name, bytes);
        std::string text;
        std::vector<SongDumper::File> files;
        if (SongDumper::Dump(bytes, "song", &text, &files, &reason)) {
            texts.push_back({name + ".txt", Bytes(text.begin(), text.end())});
        }
    }
    for (const auto& [name, bytes] : texts) WriteAll(out / "song_source" / name, bytes);
    // Every song's notes as a MIDI file, and a small format-0 file with
    // running status, a system exclusive message, controllers and bends.
    for (const auto& [name, bytes] : songs) {
        // Decode fills this model, and a song that does not decode gets no MIDI seed.
        SongModel decoded(0, 0, 0.0);
        std::vector<std::string> reports;
        if (!SongDecoder::Decode(bytes, &decoded)) continue;
        WriteAll(out / "midi_file" / (name + ".mid"), MidiExport::Export(decoded, {}, 4, &reports).Bytes());
    }
    const Bytes track = {0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0x90, 0x3c, 0x64, 0x30, 0x3e,
                         0x50, 0x00, 0xb0, 0x4a, 0x10, 0x30, 0x4a, 0x7f, 0x00, 0xf0, 0x02, 0x01, 0xf7,
                         0x00, 0xe1, 0x00, 0x40, 0x10, 0x91, 0x40, 0x64, 0x30, 0x80, 0x3c, 0x00, 0x00,
                         0x3e, 0x00, 0x00, 0x81, 0x40, 0x00, 0x00, 0xff, 0x2f, 0x00};
    // The length 21 is given because the literal holds zero bytes, which would end it early as a C
    // string. The literal stops after the first three bytes of the track's four-byte big-endian
    // length.
    const std::string header("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0", 21);  // format 0, 96 ticks a beat
    Bytes small(header.begin(), header.end());
    // The track's size fills the last byte of that length, so the track must stay under 256 bytes;
    // it is 49.
    small.push_back(uint8_t(track.size()));
    small.insert(small.end(), track.begin(), track.end());
    WriteAll(out / "midi_file" / "running-status.mid", small);
    // The WAV seeds are the GSM fixture exactly as read, and the PCM tone built above.
    WriteAll(out / "wav_file" / "gsm.wav", gsmWav);
    WriteAll(out / "wav_file" / "pcm.wav", pcmWav);
    return 0;
}
