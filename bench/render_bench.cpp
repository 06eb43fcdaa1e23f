// Rendering speed: the embedded song as the WAV export renders it, and each
// device type on its own under a steady load. Reported as samples per second
// of wall time (items_per_second); divide by the sample rate for "times
// faster than real time".
#include <benchmark/benchmark.h>

#include <vector>

#include "data/song_data.h"
#include "devices/device_type.h"
#include "engine/song.h"
#include "engine/song_writer.h"

namespace {

void EmbeddedSong(benchmark::State& state) {
    for (auto _ : state) {
        Song song(kSongData);
        const int32_t total = song.LengthInSamples() / 100 * 100;
        int16_t block[200];
        for (int32_t c = 0; c < total; c += 100) song.Render(block, 200);
        benchmark::DoNotOptimize(block);
        state.SetItemsProcessed(state.items_processed() + total);
    }
}
BENCHMARK(EmbeddedSong)->Unit(benchmark::kMillisecond);

// One track with the device under test, fed by an FM chord when it is an
// effect; eight notes started and never released, so they sound for as long
// as the benchmark runs.
std::vector<uint8_t> OneDeviceSong(DeviceType type) {
    SongWriter song(128, 44100, 10.0);
    SongWriter::Track& track = song.AddTrack();
    const bool instrument = kDeviceTypes[size_t(type)].isInstrument;
    if (!instrument || type == DeviceType::GsmSampler) track.AddDevice(uint8_t(DeviceType::FmSynth));
    if (type != DeviceType::GsmSampler) track.AddDevice(uint8_t(type));
    for (uint8_t note = 48; note < 64; note += 2) track.events.push_back({0, 0, note, 100});
    song.AddTrack().Input(0);
    return song.Bytes();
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
