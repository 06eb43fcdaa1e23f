#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "song_file/song_decoder.h"

// Validates song data from an untrusted source (a file) before the loader,
// which trusts what it reads, is allowed near it; on the way it gathers the
// summary that songtool prints. One walk of the layout with SongDecoder,
// which checks the structure; this adds what the values must be. Pure: no
// I/O, and the engine-wide settings are left as they were.
//
//     SongCheck check(bytes);
//     if (!check.passed) report(check.error);  // else Song(bytes.data()) is safe
//
// Only what would make the loader or the renderer misbehave is rejected:
// parameter and automation values are used as they come, by design. That
// includes songs that would need more memory than a limit (everything the
// loader and the renderer allocate, delay lines at the longest length any
// parameter value asks for), and delay lines longer than any music needs.
class SongCheck final : private SongDecoder::Visitor {
public:
    // Whether this program can build the device with a type code of the table.
    using BuiltQuery = bool (*)(int32_t typeCode);

    // The compressed recording of one sampler.
    struct Recording {
        int32_t track = 0;
        int32_t device = 0;           // index in the track's chain
        int32_t compressedBytes = 0;  // whole 65-byte blocks
        int32_t blocks = 0;
        int32_t decodedSamples = 0;    // 320 per block
        int32_t uncompressedSize = 0;  // as stored; the decoder does not need it
    };

    // Sample rates and tempos outside these ranges are refused.
    static constexpr int32_t kMinSampleRate = 8000;
    static constexpr int32_t kMaxSampleRate = 192000;
    static constexpr int32_t kMinTempo = 1;
    static constexpr int32_t kMaxTempo = 999;
    // A song that would need more memory than this, all told, is refused
    // unless the caller allows more. A full-size song needs about 30 MB;
    // the tracks' channel buffers alone (four one-second float buffers a
    // track) reach 1 GB with 1,521 tracks at 44,100 Hz, 349 at 192,000 Hz.
    static constexpr int64_t kDefaultMaxMemory = int64_t(1) << 30;

    explicit SongCheck(std::span<const uint8_t> data, BuiltQuery isBuilt = IsDeviceBuilt);
    SongCheck(std::span<const uint8_t> data, int64_t maxMemory, BuiltQuery isBuilt = IsDeviceBuilt);

    // Whether CreateDevice builds the type (without building one).
    static bool IsDeviceBuilt(int32_t typeCode);

    bool passed = false;
    // "byte B, track T, device D (name): what is wrong"; empty if passed.
    std::string error;
    int64_t errorOffset = -1;  // bytes from the start of the data to the field at fault
    int32_t errorTrack = -1;   // the track at fault, or -1
    int32_t errorDevice = -1;  // the device of that track at fault, or -1

    // What the walk saw, up to the fault if there is one.
    int32_t tempo = 0;        // beats per minute
    int32_t sampleRate = 0;   // samples per second
    double length = 0.0;      // seconds
    int32_t sampleCount = 0;  // per channel: nearest integer of rate × length
    int32_t trackCount = 0;
    std::array<int32_t, kDeviceTypeCount> devicesPerType{};
    int64_t noteStarts = 0;
    int64_t noteReleases = 0;
    int64_t otherEvents = 0;  // kinds other than start and release: skipped when played
    int32_t lowestNote = -1;  // over starts and releases; -1 while there are none
    int32_t highestNote = -1;
    int32_t automationCount = 0;
    int32_t fewestPoints = 0;  // per automation; 0 while there are none
    int32_t mostPoints = 0;
    int32_t inputCount = 0;
    int32_t sideChainInputs = 0;  // inputs that land on channels 2 and 3
    std::vector<int32_t> tracksWithoutDevices;
    std::vector<int32_t> masterInputs;  // source tracks of the last track's inputs
    std::vector<Recording> recordings;
    int32_t emptySamplers = 0;  // samplers with a block of 0 bytes: silent
    int64_t memoryBytes = 0;    // what loading and rendering allocate, at most
    int64_t bytesConsumed = 0;  // where the walk stopped
    int64_t dataSize = 0;

private:
    // A device of the track being walked, for counting its memory once its
    // automations are known.
    struct DeviceSeen {
        int32_t type = 0;
        int64_t typeAt = 0;                      // offset of its type code
        std::vector<std::vector<float>> values;  // per parameter: saved and automated
        int32_t blockBytes = 0;
        int32_t decodedSamples = 0;
    };

    bool Header(SongDecoder& decoder, const SongDecoder::HeaderRecord& header) override;
    bool TrackCount(SongDecoder& decoder, int32_t count) override;
    bool TrackStart(SongDecoder& decoder, int32_t index, int64_t at, float gain) override;
    bool Input(SongDecoder& decoder, const SongDecoder::InputRecord& record) override;
    bool Device(SongDecoder& decoder, const SongDecoder::DeviceRecord& record) override;
    bool Event(SongDecoder& decoder, const SongDecoder::EventRecord& record) override;
    bool Automation(SongDecoder& decoder, const SongDecoder::AutomationRecord& record) override;
    bool Point(SongDecoder& decoder, const SongDecoder::PointRecord& record) override;
    bool TrackEnd(SongDecoder& decoder, int32_t index) override;

    bool CheckParameterBlock(SongDecoder& decoder, const SongDecoder::DeviceRecord& record);
    bool CheckSamplerBlock(SongDecoder& decoder, const SongDecoder::DeviceRecord& record);

    int64_t maxMemory = kDefaultMaxMemory;
    BuiltQuery isBuilt;
    std::vector<DeviceSeen> devices;               // of the track being walked
    int32_t trackIndex = 0;                        // of the track being walked
    int64_t trackAt = 0;                           // offset of its first field
    int64_t trackItemBytes = 0;                    // its inputs, events and automations
    std::vector<float>* pointValues = nullptr;     // of the automation being walked
    int32_t previousTime = 0;                      // of its previous point
    std::array<int8_t, kDeviceTypeCount> built{};  // 0 not asked yet, 1 built, -1 not built
};
