// songtool info SONG.bin: validates a song file and prints what it holds, one
// "key: value" line each.
#include <charconv>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "engine/device_types.h"
#include "engine/export_stream.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/render_cost.h"
#include "tools/songtool/song_input.h"

namespace {

// Joins the values with single spaces, so {2, 5} gives "2 5". An empty vector gives "none" rather
// than an empty value.
std::string List(const std::vector<int32_t>& values) {
    if (values.empty()) return "none";
    std::string text = std::to_string(values.front());
    for (size_t i = 1; i < values.size(); ++i) {
        text += ' ';
        text += std::to_string(values[i]);
    }
    return text;
}

void Line(const char* key, const std::string& value) { std::printf("%s: %s\n", key, value.c_str()); }
void Line(const char* key, int64_t value) { Line(key, std::to_string(value)); }

}  // namespace

int InfoCommand(const std::vector<std::string>& args) {
    // The only argument is the song's path. Any other count returns kExitShowUsage, which Run
    // turns into a usage line and kExitBadInput.
    if (args.size() != 1) return kExitShowUsage;
    SongInput file;
    // A nonzero code from Load is returned unchanged as this command's status. Only after a
    // successful load is file.check dereferenced.
    if (const int code = file.Load(args[0])) return code;
    const SongCheck& song = *file.check;

    // to_chars writes the shortest text that reads back as the same double, with no terminator.
    // One byte is held back so '\0' can always be written at the returned end.
    char length[32];
    *std::to_chars(length, length + sizeof length - 1, song.length).ptr = '\0';
    Line("file", file.path);
    Line("tempo", song.tempo);
    Line("sample rate", song.sampleRate);
    Line("length seconds", length);
    Line("samples", song.sampleCount);
    // The export renders whole blocks only, so it may stop a little short.
    const int64_t exported = song.sampleCount / ExportStream::kBlockSamples * ExportStream::kBlockSamples;
    const std::string blocks =
        "render and player -w write whole blocks of " + std::to_string(ExportStream::kBlockSamples) + " samples";
    // Integer division drops the partial block. With blocks of 256 samples and 1000 samples in the
    // song, 768 are exported and the line says the last 232 are not written.
    Line("samples exported", exported == song.sampleCount
                                 ? std::to_string(exported) + " (all; " + blocks + ")"
                                 : std::to_string(exported) + " (" + blocks + ": the last " +
                                       std::to_string(song.sampleCount - exported) + " are not written)");
    Line("tracks", song.trackCount);
    // Four one-second float buffers per track, allocated when the song loads.
    Line("channel buffer bytes", int64_t(song.trackCount) * 4 * song.sampleRate * int64_t(sizeof(float)));
    // The int64_t initial value makes std::accumulate sum in 64 bits.
    Line("devices", std::accumulate(song.devicesPerType.begin(), song.devicesPerType.end(), int64_t(0)));
    // devicesPerType is indexed in the same order as kDeviceTypes, giving one "devices NAME" line
    // per type.
    for (size_t type = 0; type < kDeviceTypes.size(); ++type) {
        const std::string key = "devices " + std::string(kDeviceTypes[type].name);
        Line(key.c_str(), song.devicesPerType[type]);
    }
    Line("note starts", song.noteStarts);
    Line("note releases", song.noteReleases);
    Line("other events", song.otherEvents);
    // A negative lowestNote marks a song with no notes.
    Line("note range", song.lowestNote < 0 ? std::string("none")
                                           : std::to_string(song.lowestNote) + ".." + std::to_string(song.highestNote));
    Line("automations", song.automationCount);
    Line("automation points min", song.fewestPoints);
    Line("automation points max", song.mostPoints);
    Line("inputs", song.inputCount);
    Line("side-chain inputs", song.sideChainInputs);
    Line("tracks without devices", List(song.tracksWithoutDevices));
    // The master is the last track, so its number is trackCount - 1.
    Line("master", song.trackCount - 1);
    Line("master inputs", List(song.masterInputs));
    Line("empty samplers", song.emptySamplers);
    for (const SongCheck::Recording& r : song.recordings) {
        std::printf(
            "sampler track %d device %d: compressed bytes %d, blocks %d, decoded samples %d, uncompressed size %d\n",
            r.track, r.device, r.compressedBytes, r.blocks, r.decodedSamples, r.uncompressedSize);
    }
    // What a render will cost, per second of song.
    const RenderCost cost(file.bytes, song);
    // A length of zero or less gives a rate of 0 instead of dividing by zero.
    const double perSecond = song.length > 0.0 ? 1.0 / song.length : 0.0;
    // Adding 0.5 before truncating rounds a non-negative value to the nearest whole number.
    Line("voice-samples per second", int64_t(cost.voiceSamples * perSecond + 0.5));
    Line("effect-samples per second", int64_t(cost.effectSamples * perSecond + 0.5));
    Line("render estimate", cost.Summary());
    Line("bytes consumed", std::to_string(song.bytesConsumed) + " of " + std::to_string(song.dataSize));
    return kExitOk;
}
