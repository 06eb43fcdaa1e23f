/*
 * Walks song data in the exact order the loader reads it and checks each field before that field
 * is used: the header, then each track's inputs, devices, events and automations. Each read is
 * bounds-checked against what is left, and every count is tested against the smallest record it
 * could hold, so a count too large to be real fails early. As it goes it adds up the memory the
 * loaded song would need and collects statistics such as note ranges, sampler recordings and
 * device counts. The first failure stops the walk and is recorded by Fail with its byte offset and
 * the track, device and item it was in; bytesConsumed keeps the point where the walk stopped.
 */
#include "engine/song_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/automation.h"
#include "engine/create_device.h"
#include "engine/device_memory.h"
#include "engine/track.h"
#include "instruments/gsm_decoder.h"
#include "instruments/gsm_sampler.h"

namespace {

// Smallest record of each kind, for telling an absurd count from one that
// may fit in what is left of the data.
constexpr int64_t kTrackBytes = 20;  // gain and four zero counts
// Source track, first channel and gain: three 4-byte fields.
constexpr int64_t kInputBytes = 12;
constexpr int64_t kDeviceBytes = 5;  // type code and an empty block
// A 4-byte delta, then one byte each for kind, note and velocity.
constexpr int64_t kEventBytes = 7;
constexpr int64_t kAutomationBytes = 12;  // device, parameter, point count
// A 4-byte time and a 4-byte float value.
constexpr int64_t kPointBytes = 8;

// Integers in decimal, floating-point values in their shortest exact form.
template <typename Number>
std::string Text(Number value) {
    // Thirty-two characters hold any int64 in decimal and the shortest form of a double.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Bytes as whole megabytes, rounded up: a need is never understated.
int64_t Megabytes(int64_t bytes) { return (bytes + (int64_t(1) << 20) - 1) >> 20; }

// The copy reads values at any alignment, in the machine's own byte order.
template <typename T>
T Get(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

// isBuilt decides which device types are accepted, and the memory limit is the default one.
SongCheck::SongCheck(std::span<const uint8_t> data, BuiltQuery isBuilt)
    : SongCheck(data, kDefaultMaxMemory, isBuilt) {}

SongCheck::SongCheck(std::span<const uint8_t> data, int64_t maxMemory, BuiltQuery isBuilt)
    : dataSize(int64_t(data.size())), data(data), maxMemory(maxMemory), isBuilt(isBuilt) {
    // On failure, cursor is left where the failing read or check happened, and bytesConsumed
    // records that position.
    passed = Walk();
    bytesConsumed = cursor;
}

// A type counts as built when this program can create a device of it.
bool SongCheck::IsDeviceBuilt(int32_t typeCode) { return CanCreateDevice(typeCode); }

bool SongCheck::Walk() {
    if (!CheckHeader()) return false;
    for (int32_t t = 0; t < trackCount; ++t) {
        if (!CheckTrack(t)) return false;
    }
    // The track is cleared so that a trailing-bytes error names only the byte offset, not the last
    // track.
    whereTrack = -1;
    const int64_t left = dataSize - cursor;
    if (left > 0) return Fail(cursor, Text(left) + " trailing bytes after the last track");
    return true;
}

bool SongCheck::CheckHeader() {
    if (!Read(&tempo, "tempo")) return false;
    if (tempo < kMinTempo || tempo > kMaxTempo) {
        return Fail(0, "tempo " + Text(tempo) + " bpm outside " + Text(kMinTempo) + ".." + Text(kMaxTempo));
    }
    if (!Read(&sampleRate, "sample rate")) return false;
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        return Fail(
            4, "sample rate " + Text(sampleRate) + " Hz outside " + Text(kMinSampleRate) + ".." + Text(kMaxSampleRate));
    }
    if (!Read(&length, "length")) return false;
    if (!std::isfinite(length) || length < 0.0) {
        return Fail(8, "length " + Text(length) + " s is not a finite number of seconds >= 0");
    }
    // The same rounding as the renderer's, which counts samples in int32.
    const double samples = std::nearbyint(double(sampleRate) * length);
    if (samples > double(INT32_MAX)) {
        return Fail(8, "length " + Text(length) + " s at " + Text(sampleRate) + " Hz makes " + Text(samples) +
                           " samples, more than " + Text(INT32_MAX));
    }
    sampleCount = int32_t(samples);
    const int64_t countAt = cursor;
    if (!ReadCount(&trackCount, "track", kTrackBytes)) return false;
    if (trackCount == 0) return Fail(countAt, "no tracks: a song needs at least its master track");
    // Each track holds four channels of one second of floats: at 44100 Hz that is 44100 × 4 × 4 =
    // 705600 bytes per track.
    const int64_t channelBytes = int64_t(trackCount) * sampleRate * 4 * int64_t(sizeof(float));
    if (channelBytes > maxMemory) {
        Fail(countAt, Text(trackCount) + " tracks at " + Text(sampleRate) + " Hz need " +
                          Text(Megabytes(channelBytes)) + " MB of channel buffers, more than " + Text(maxMemory >> 20) + " MB");
        // The index of the first track whose buffers go past the limit: with a 64 MB limit at
        // 44100 Hz, 67108864 / 705600 = 95, so tracks 0..94 fit and 95 is the first too many.
        errorTrack = int32_t(maxMemory / (int64_t(sampleRate) * 4 * int64_t(sizeof(float))));  // the first too many
        return false;
    }
    // The running total starts with the data itself; CheckTrackMemory then adds to it track by
    // track.
    memoryBytes = dataSize;  // the song data stays in memory while it plays
    return true;
}

bool SongCheck::CheckTrack(int32_t index) {
    whereTrack = index;
    // Devices and item bytes are kept per track: automations index devices of their own track
    // only.
    devices.clear();
    trackItemBytes = 0;
    const int64_t gainAt = cursor;
    float gain = 0.0f;
    if (!Read(&gain, "track gain")) return false;
    if (!std::isfinite(gain)) return Fail(gainAt, "track gain " + Text(gain) + " is not finite");
    if (!CheckInputs(index)) return false;

    if (!CheckDevices()) return false;
    // A track with no devices is noted for the report but is allowed.
    if (devices.empty()) tracksWithoutDevices.push_back(index);
    if (!CheckEvents()) return false;
    if (!CheckAutomations()) return false;
    // Memory is counted only after the whole track has been read, so its events and automations
    // are already in trackItemBytes.
    return CheckTrackMemory(gainAt);
}

bool SongCheck::CheckTrackMemory(int64_t trackAt) {
    // Each track adds its own object, four one-second channel buffers and its inputs, events and
    // automations.
    memoryBytes += int64_t(sizeof(Track)) + 4 * int64_t(sampleRate) * int64_t(sizeof(float)) + trackItemBytes;
    if (memoryBytes > maxMemory) {
        return Fail(trackAt, "the song needs " + Text(Megabytes(memoryBytes)) + " MB by this track, more than the " +
                                 Text(maxMemory >> 20) + " MB allowed");
    }
    for (size_t d = 0; d < devices.size(); ++d) {
        const DeviceSeen& device = devices[d];
        whereDevice = int32_t(d);
        whereType = device.type;
        // The device's block values, together with every automation value for each parameter, let
        // DeviceMemory size it for the largest value it will meet.
        const DeviceMemory memory = DeviceMemory::Of(DeviceType(device.type), device.values, sampleRate, tempo,
                                                     device.blockBytes, device.decodedSamples);
        if (memory.longestLineSeconds > DeviceMemory::kMaxLineSeconds) {
            return Fail(device.typeAt, "a parameter value asks for a delay line of " +
                                           Text(std::round(memory.longestLineSeconds * 10.0) / 10.0) +
                                           " s, longer than the " + Text(DeviceMemory::kMaxLineSeconds) +
                                           " s allowed");
        }
        // Each device adds the pointer the track holds it by plus its own memory.
        memoryBytes += int64_t(sizeof(std::unique_ptr<Device>)) + memory.bytes;
        if (memoryBytes > maxMemory) {
            return Fail(device.typeAt, "needs " + Text(Megabytes(memory.bytes)) +
                                           " MB, which takes the song to " + Text(Megabytes(memoryBytes)) +
                                           " MB, more than the " + Text(maxMemory >> 20) + " MB allowed");
        }
    }
    whereDevice = -1;
    whereType = -1;
    return true;
}

bool SongCheck::CheckInputs(int32_t index) {
    int32_t count = 0;
    // Input records are counted at the size the loaded track keeps them in.
    if (!ReadCount(&count, "input", kInputBytes)) return false;
    trackItemBytes += int64_t(count) * int64_t(sizeof(TrackInput));
    for (int32_t i = 0; i < count; ++i) {
        whereItem = "input";
        whereItemIndex = i;
        const int64_t sourceAt = cursor;
        int32_t source = 0;
        if (!Read(&source, "source track")) return false;
        // Tracks run in index order, so a source must come earlier to be rendered before this
        // track reads it; track 0 can have no inputs at all.
        if (source < 0 || source >= index) {
            const std::string earlier = index == 0 ? "the first track has none" : "0.." + Text(index - 1);
            return Fail(sourceAt, "source track " + Text(source) + " is not an earlier track (" + earlier + ")");
        }
        const int64_t channelAt = cursor;
        int32_t firstChannel = 0;
        if (!Read(&firstChannel, "first channel")) return false;
        if (firstChannel < 0 || firstChannel > 2) {
            return Fail(channelAt, "first channel " + Text(firstChannel) + " outside 0..2");
        }
        const int64_t gainAt = cursor;
        float gain = 0.0f;
        if (!Read(&gain, "input gain")) return false;
        if (!std::isfinite(gain)) return Fail(gainAt, "input gain " + Text(gain) + " is not finite");
        ++inputCount;
        // First channel 2 feeds only the side-chain channels 2 and 3.
        if (firstChannel == 2) ++sideChainInputs;
        // Sources that feed the last track, the master, are collected for the report.
        if (index == trackCount - 1) masterInputs.push_back(source);
    }
    whereItem = nullptr;
    return true;
}

bool SongCheck::CheckDevices() {
    int32_t count = 0;
    if (!ReadCount(&count, "device", kDeviceBytes)) return false;
    for (int32_t d = 0; d < count; ++d) {
        whereDevice = d;
        whereType = -1;
        const int64_t typeAt = cursor;
        uint8_t type = 0;
        if (!Read(&type, "type code")) return false;
        if (type >= kDeviceTypeCount) {
            return Fail(typeAt,
                        "type code " + Text(type) + " is not a device type (0.." + Text(kDeviceTypeCount - 1) + ")");
        }
        whereType = type;
        // The answer is cached per type code: 0 is not yet asked, 1 is built and -1 is not, so
        // isBuilt is called at most once per type.
        if (built[type] == 0) built[type] = isBuilt(type) ? 1 : -1;
        if (built[type] < 0) return Fail(typeAt, "type code " + Text(type) + " is not built into this program");

        const int64_t sizeAt = cursor;
        int32_t size = 0;
        if (!Read(&size, "block size")) return false;
        if (size < 0) return Fail(sizeAt, "negative block size " + Text(size));
        const int64_t left = dataSize - cursor;
        // The block must lie wholly inside the data before it is parsed, so neither block check
        // can read past the end.
        if (size > left) {
            return Fail(sizeAt, "truncated: a block of " + Text(size) + " bytes, only " + Text(left) + " left");
        }
        const bool isSampler = DeviceType(type) == DeviceType::GsmSampler;
        const bool ok = isSampler ? CheckSamplerBlock(sizeAt, size) : CheckParameterBlock(sizeAt, size);
        if (!ok) return false;
        DeviceSeen seen;
        seen.type = type;
        seen.typeAt = typeAt;
        seen.blockBytes = size;
        // The sampler's recording was just added by CheckSamplerBlock, so it is the last one.
        if (isSampler && size > 0) seen.decodedSamples = recordings.back().decodedSamples;
        if (!isSampler) {
            // The size was checked to be 4 × count + 4, so for example a 20-byte block gives 4
            // values, read from the start of the block.
            const int32_t count = (size - 4) / 4;  // values applied by the loader
            seen.values.resize(size_t(count));
            for (int32_t p = 0; p < count; ++p) seen.values[size_t(p)].push_back(Get<float>(data.data() + cursor + 4 * p));
        }
        devices.push_back(std::move(seen));
        // The block was checked in place; this skips it.
        cursor += size;
        // Counts each type only once its device has passed every check.
        ++devicesPerType[type];
    }
    whereDevice = -1;
    whereType = -1;
    return true;
}

bool SongCheck::CheckParameterBlock(int64_t sizeAt, int32_t size) {
    // The loader applies (size - 4) / 4 values and never reads the size word;
    // a count that differs from the device's own parameter count is allowed.
    if (size < 4 || size % 4 != 0) {
        // For example, 12 bytes means 2 values, 4 bytes means none, and 10 or 0 bytes fail.
        return Fail(sizeAt, "parameter block of " + Text(size) +
                                " bytes; expected 4 x count + 4 (count values and the size) for a count >= 0");
    }
    return true;
}

bool SongCheck::CheckSamplerBlock(int64_t sizeAt, int32_t size) {
    if (size == 0) {  // no recording: a silent sampler
        ++emptySamplers;
        return true;
    }
    // The block begins right after its 4-byte size word.
    const uint8_t* block = data.data() + sizeAt + 4;
    if (const char* fault = GsmSampler::CheckBlock(block, size)) {
        return Fail(sizeAt + 4, "sampler block of " + Text(size) + " bytes: " + fault);
    }
    Recording recording;
    recording.track = whereTrack;
    recording.device = whereDevice;
    // These fields are read only after CheckBlock has accepted the block, so its first 8 bytes are
    // there.
    recording.compressedBytes = Get<int32_t>(block);
    // Only whole compressed blocks decode: each gives kBlockSamples samples.
    recording.blocks = recording.compressedBytes / GsmDecoder::kBlockBytes;
    recording.decodedSamples = recording.blocks * GsmDecoder::kBlockSamples;
    recording.uncompressedSize = Get<int32_t>(block + 4);
    recordings.push_back(recording);
    return true;
}

bool SongCheck::CheckEvents() {
    int32_t count = 0;
    if (!ReadCount(&count, "event", kEventBytes)) return false;
    trackItemBytes += int64_t(count) * int64_t(sizeof(NoteEvent));
    // The sum is kept in 64 bits so that the step past INT32_MAX can be caught here and not wrap.
    int64_t time = 0;  // running total of the deltas, which the renderer keeps in int32
    for (int32_t e = 0; e < count; ++e) {
        whereItem = "event";
        whereItemIndex = e;
        const int64_t deltaAt = cursor;
        int32_t delta = 0;
        uint8_t kind = 0;
        uint8_t note = 0;
        uint8_t velocity = 0;
        // The reads stop at the first one that fails, which has already recorded the error.
        if (!Read(&delta, "delta") || !Read(&kind, "kind") || !Read(&note, "note") || !Read(&velocity, "velocity")) {
            return false;
        }
        if (delta < 0) return Fail(deltaAt, "negative delta " + Text(delta));
        time += delta;
        if (time > INT32_MAX) {
            return Fail(deltaAt, "delta " + Text(delta) + " takes the event time to " + Text(time) +
                                     " samples, past the 32-bit limit " + Text(INT32_MAX));
        }
        // Kinds above 1 are counted but left out of the note statistics; the renderer ignores
        // them.
        if (kind > 1) {
            ++otherEvents;
            continue;
        }
        ++(kind == 0 ? noteStarts : noteReleases);
        // A negative lowestNote means no note has been seen yet, so the first note sets it.
        lowestNote = lowestNote < 0 ? note : std::min<int32_t>(lowestNote, note);
        highestNote = std::max<int32_t>(highestNote, note);
    }
    whereItem = nullptr;
    return true;
}

bool SongCheck::CheckAutomations() {
    int32_t count = 0;
    if (!ReadCount(&count, "automation", kAutomationBytes)) return false;
    const int32_t deviceCount = int32_t(devices.size());
    for (int32_t a = 0; a < count; ++a) {
        whereItem = "automation";
        whereItemIndex = a;
        const int64_t deviceAt = cursor;
        int32_t device = 0;
        if (!Read(&device, "device index")) return false;
        if (device < 0 || device >= deviceCount) {
            const std::string range = deviceCount == 0 ? "the track has no devices" : "0.." + Text(deviceCount - 1);
            return Fail(deviceAt, "device index " + Text(device) + " out of range (" + range + ")");
        }
        DeviceSeen& seen = devices[size_t(device)];
        const DeviceTypeInfo& info = kDeviceTypes[size_t(seen.type)];
        const std::string target = "device " + Text(device) + " (" + std::string(info.name) + ")";
        const int64_t parameterAt = cursor;
        int32_t parameter = 0;
        if (!Read(&parameter, "parameter index")) return false;
        // The type's own parameter list sets the range, not the number of values its block holds.
        const int32_t parameterCount = int32_t(DeviceParameters(seen.type).size());
        if (parameter < 0 || parameter >= parameterCount) {
            const std::string range = parameterCount == 0 ? target + " has no parameters"
                                                          : target + " has 0.." + Text(parameterCount - 1);
            return Fail(parameterAt, "parameter index " + Text(parameter) + " out of range (" + range + ")");
        }
        const int64_t pointsAt = cursor;
        int32_t points = 0;
        if (!ReadCount(&points, "point", kPointBytes)) return false;
        // An automation without points gives no value to set, so it fails.
        if (points == 0) return Fail(pointsAt, "no points: an automation needs at least one");
        trackItemBytes += int64_t(sizeof(std::unique_ptr<Automation>) + sizeof(Automation)) +
                          int64_t(points) * int64_t(sizeof(AutomationPoint));
        // The list grows when the block held fewer values than this index, so the automated values
        // are still recorded for DeviceMemory.
        if (seen.values.size() <= size_t(parameter)) seen.values.resize(size_t(parameter) + 1);
        std::vector<float>& values = seen.values[size_t(parameter)];
        int32_t previous = 0;
        for (int32_t k = 0; k < points; ++k) {
            const int64_t timeAt = cursor;
            int32_t time = 0;
            float value = 0.0f;
            if (!Read(&time, "point time") || !Read(&value, "point value")) return false;
            // Negative times would let the renderer's sample differences overflow.
            if (time < 0)
                return Fail(timeAt, "point " + Text(k) + " at time " + Text(time) + ", before the song start");
            // Equal times are allowed; only a step back in time fails.
            if (k > 0 && time < previous) {
                return Fail(timeAt, "point " + Text(k) + " at time " + Text(time) + " comes before point " +
                                        Text(k - 1) + " at time " + Text(previous));
            }
            previous = time;
            values.push_back(value);
        }
        // The first automation sets the fewest count, which later ones can only lower.
        fewestPoints = automationCount == 0 ? points : std::min(fewestPoints, points);
        mostPoints = std::max(mostPoints, points);
        ++automationCount;
    }
    whereItem = nullptr;
    return true;
}

template <typename T>
bool SongCheck::Read(T* value, const char* field) {
    const int64_t left = dataSize - cursor;
    // Nothing is read unless every byte of the field is left, and the message names the field that
    // was cut short.
    if (left < int64_t(sizeof(T))) {
        return Fail(cursor, std::string("truncated: the data ends inside the ") + field + " (" + Text(sizeof(T)) +
                                " bytes needed, " + Text(left) + " left)");
    }
    *value = Get<T>(data.data() + cursor);
    cursor += int64_t(sizeof(T));
    return true;
}

bool SongCheck::ReadCount(int32_t* count, const char* what, int64_t recordBytes) {
    const int64_t at = cursor;
    const std::string field = std::string(what) + " count";
    if (!Read(count, field.c_str())) return false;
    if (*count < 0) return Fail(at, "negative " + field + " " + Text(*count));
    const int64_t left = dataSize - cursor;
    // For example, an event count of 1000 with 100 bytes left needs at least 7000 bytes and fails
    // here, before any loop over the records.
    if (*count * recordBytes > left) {
        return Fail(at, field + " " + Text(*count) + " cannot fit: at least " + Text(recordBytes) +
                            " bytes each, only " + Text(left) + " bytes left");
    }
    return true;
}

bool SongCheck::Fail(int64_t offset, const std::string& what) {
    // The location grows as the walk goes deeper, for example "byte 96, track 2, device 1 (name),
    // event 4".
    std::string where = "byte " + Text(offset);
    if (whereTrack >= 0) where += ", track " + Text(whereTrack);
    if (whereDevice >= 0) {
        where += ", device " + Text(whereDevice);
        if (whereType >= 0) where += " (" + std::string(kDeviceTypes[size_t(whereType)].name) + ")";
    }
    if (whereItem) where += ", " + std::string(whereItem) + " " + Text(whereItemIndex);
    error = where + ": " + what;
    errorOffset = offset;
    // errorTrack can be overwritten afterwards, as CheckHeader does for too many tracks.
    errorTrack = whereTrack;
    errorDevice = whereDevice;
    // Returning false lets every caller fail with a single return Fail(...).
    return false;
}
