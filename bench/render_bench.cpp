// Rendering speed: the embedded song and the proxy of the full-size song
// (whole, and its densest window) as the WAV export renders them, on one
// thread and on two, each
// device type on its own under a steady load, and where the proxy's time
// goes by device type. Songs report x_real_time (song seconds rendered per
// second of wall time); device benchmarks report samples per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/song_data.h"
#include "engine/device_types.h"
#include "effects/bitcrusher.h"
#include "effects/compressor.h"
#include "effects/distortion.h"
#include "effects/equalizer.h"
#include "effects/reverb.h"
#include "effects/stereo_delay.h"
#include "engine/export_stream.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "instruments/fm_synth.h"
#include "instruments/gsm_sampler.h"
#include "instruments/subtractive_synth.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const std::vector<uint8_t>& ProxySong() {
    static const std::vector<uint8_t> bytes = ReadFile(GOLDEN_DIR "/planned-song-proxy.bin");
    return bytes;
}

const std::vector<uint8_t>& ProxyDrop() {
    static const std::vector<uint8_t> bytes = ReadFile(GOLDEN_DIR "/planned-song-proxy-drop2.bin");
    return bytes;
}

// The whole song as the WAV export renders it.
void RenderWhole(Song& song) {
    ExportStream stream(song);
    while (stream.Position() < stream.End()) stream.NextBlock();
    benchmark::DoNotOptimize(stream.BlockValues()[0]);
}

// The argument is the thread count.
void RenderSong(benchmark::State& state, const uint8_t* data) {
    if (data == nullptr) {
        state.SkipWithError("song file not found");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        Song song(data);
        song.UseThreads(int32_t(state.range(0)));
        RenderWhole(song);
        seconds += ExportStream::SampleCount(song) / double(song.SampleRate());
    }
    state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void EmbeddedSong(benchmark::State& state) { RenderSong(state, kSongData); }
BENCHMARK(EmbeddedSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(2);

void Proxy(benchmark::State& state) { RenderSong(state, ProxySong().empty() ? nullptr : ProxySong().data()); }
BENCHMARK(Proxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Arg(1)->Arg(2);

void ProxyDrop(benchmark::State& state) { RenderSong(state, ProxyDrop().empty() ? nullptr : ProxyDrop().data()); }
BENCHMARK(ProxyDrop)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(2);

// Stands in for a device and forwards everything to it, adding up the time
// its Process calls take.
class TimedDevice final : public Device {
public:
    TimedDevice(std::unique_ptr<Device> inner, double* seconds)
        : Device(inner->parameterCount), inner(std::move(inner)), seconds(seconds) {}

    void Process(double position, float** inputs, float** outputs, int32_t count) override {
        const auto start = std::chrono::steady_clock::now();
        inner->Process(position, inputs, outputs, count);
        *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void AllNotesOff() override { inner->AllNotesOff(); }
    void NoteOn(int32_t note, int32_t velocity, int32_t offset) override { inner->NoteOn(note, velocity, offset); }
    void NoteOff(int32_t note, int32_t offset) override { inner->NoteOff(note, offset); }
    void SetParameter(int32_t index, float value) override { inner->SetParameter(index, value); }
    float GetParameter(int32_t index) override { return inner->GetParameter(index); }

private:
    std::unique_ptr<Device> inner;
    double* seconds;
};

DeviceType TypeOf(const Device& device) {
    if (dynamic_cast<const FmSynth*>(&device)) return DeviceType::FmSynth;
    if (dynamic_cast<const SubtractiveSynth*>(&device)) return DeviceType::SubtractiveSynth;
    if (dynamic_cast<const GsmSampler*>(&device)) return DeviceType::GsmSampler;
    if (dynamic_cast<const Distortion*>(&device)) return DeviceType::Distortion;
    if (dynamic_cast<const Equalizer*>(&device)) return DeviceType::Equalizer;
    if (dynamic_cast<const Bitcrusher*>(&device)) return DeviceType::Bitcrusher;
    if (dynamic_cast<const StereoDelay*>(&device)) return DeviceType::StereoDelay;
    if (dynamic_cast<const Compressor*>(&device)) return DeviceType::Compressor;
    return DeviceType::Reverb;
}

// The share of the drop window's render time that each device type takes
// (counters named after the types, in percent; the rest is the engine's).
void ProxyDropShares(benchmark::State& state) {
    if (ProxyDrop().empty()) {
        state.SkipWithError("song file not found");
        return;
    }
    std::array<double, kDeviceTypeCount> seconds{};
    double total = 0.0;
    for (auto _ : state) {
        Song song(ProxyDrop().data());
        song.WrapDevices([&seconds](std::unique_ptr<Device> device) -> std::unique_ptr<Device> {
            double* slot = &seconds[size_t(TypeOf(*device))];
            return std::make_unique<TimedDevice>(std::move(device), slot);
        });
        const auto start = std::chrono::steady_clock::now();
        RenderWhole(song);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        state.counters[std::string(kDeviceTypes[size_t(type)].name)] = 100.0 * seconds[size_t(type)] / total;
    }
}
BENCHMARK(ProxyDropShares)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One track with the device under test, fed by an FM chord when it is an
// effect; eight notes started and never released, so they sound for as long
// as the benchmark runs.
std::vector<uint8_t> OneDeviceSong(DeviceType type) {
    SongModel song(128, 44100, 10.0);
    SongModel::Track& track = song.AddTrack();
    const bool instrument = kDeviceTypes[size_t(type)].isInstrument;
    if (!instrument || type == DeviceType::GsmSampler) track.AddDevice(uint8_t(DeviceType::FmSynth));
    if (type != DeviceType::GsmSampler) track.AddDevice(uint8_t(type));
    for (uint8_t note = 48; note < 64; note += 2) track.events.push_back({0, 0, note, 100});
    song.AddTrack().Input(0);
    return SongWriter::Bytes(song);
}

void Device(benchmark::State& state) {
    const DeviceType type = DeviceType(state.range(0));
    state.SetLabel(std::string(kDeviceTypes[size_t(type)].name));
    const std::vector<uint8_t> bytes = OneDeviceSong(type);
    Song song(bytes.data());
    int16_t block[200];
    for (auto _ : state) {
        song.Render(block, 200);
        benchmark::DoNotOptimize(block);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(Device)->DenseRange(0, kDeviceTypeCount - 1);

}  // namespace

BENCHMARK_MAIN();
