/*
 * Validates untrusted song bytes by running SongDecoder's walk with this object as the visitor.
 * The decoder checks structure and counts, and each callback checks values, fills the public
 * summary and adds to a running memory total. Per-track state (devices, trackAt, trackItemBytes)
 * is reset in TrackStart and used in TrackEnd. Device memory is worked out there, because each
 * automation adds its values to its device's lists only after the devices have been read.
 * Automation points pointValues at one parameter's list and the Point calls that follow append to
 * it. The first callback that returns false stops the walk, and only then does the constructor
 * copy the decoder's error fields.
 */
#include "song_file/song_check.h"

#include <algorithm>
#include <cmath>

#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "engine/automation.h"
#include "engine/create_device.h"
#include "engine/device_types.h"
#include "engine/song_records.h"
#include "engine/track.h"
#include "instruments/gsm_decoder.h"
#include "instruments/gsm_sampler_block.h"
#include "song_file/decimal_text.h"
#include "song_file/device_memory.h"

namespace {

// Where the fields the checks refuse stand in their records.
constexpr int64_t kAutomationDeviceAt = song_records::At<song_records::AutomationHead>("device index");
constexpr int64_t kAutomationParameterAt = song_records::At<song_records::AutomationHead>("parameter index");
constexpr int64_t kAutomationPointCountAt = song_records::At<song_records::AutomationHead>("point count");
constexpr int64_t kDeviceBlockSizeAt = song_records::At<song_records::DeviceHead>("block size");
constexpr int64_t kDeviceBytes = song_records::Bytes<song_records::DeviceHead>();
constexpr int64_t kInputChannelAt = song_records::At<TrackInput>("first channel");
constexpr int64_t kInputGainAt = song_records::At<TrackInput>("input gain");
constexpr int64_t kInputSourceAt = song_records::At<TrackInput>("source track");
constexpr int64_t kLengthAt = song_records::At<song_records::Header>("length");
constexpr int64_t kSampleRateAt = song_records::At<song_records::Header>("sample rate");
constexpr int64_t kTempoAt = song_records::At<song_records::Header>("tempo");
// The track count directly follows the header, so its offset is the header's size.
constexpr int64_t kTrackCountAt = song_records::Bytes<song_records::Header>();
// A field name that song_records does not have gives a negative offset, so this stops the build
// instead of letting faults name a wrong byte.
static_assert(kAutomationDeviceAt >= 0 && kAutomationParameterAt >= 0 && kAutomationPointCountAt >= 0 &&
                  kDeviceBlockSizeAt >= 0 && kDeviceBytes >= 0 && kInputChannelAt >= 0 && kInputGainAt >= 0 &&
                  kInputSourceAt >= 0 && kLengthAt >= 0 && kSampleRateAt >= 0 && kTempoAt >= 0 && kTrackCountAt >= 0,
              "fields named as in song_records");

// Bytes as whole megabytes, rounded up: a need is never understated.
int64_t Megabytes(int64_t bytes) { return (bytes + (int64_t(1) << 20) - 1) >> 20; }

}  // namespace

// Delegates with the 1 GiB default limit.
SongCheck::SongCheck(std::span<const uint8_t> data, BuiltQuery isBuilt) : SongCheck(data, kDefaultMaxMemory, isBuilt) {}

// bytesConsumed is set either way; on success it equals the data size, because Walk refuses
// trailing bytes.
SongCheck::SongCheck(std::span<const uint8_t> data, int64_t maxMemory, BuiltQuery isBuilt)
    : dataSize(int64_t(data.size())), maxMemory(maxMemory), isBuilt(isBuilt) {
    SongDecoder decoder(data);
    passed = decoder.Walk(*this);
    bytesConsumed = decoder.Position();
    if (!passed) {
        error = decoder.error;
        errorOffset = decoder.errorOffset;
        errorTrack = decoder.errorTrack;
        errorDevice = decoder.errorDevice;
    }
}

bool SongCheck::IsDeviceBuilt(int32_t typeCode) { return CanCreateDevice(typeCode); }

// The fields are stored before they are checked, so a refused song still reports what its header
// said.
bool SongCheck::Header(SongDecoder& decoder, const SongDecoder::HeaderRecord& header) {
    tempo = header.tempo;
    sampleRate = header.sampleRate;
    length = header.length;
    if (tempo < kMinTempo || tempo > kMaxTempo) {
        return decoder.Fail(kTempoAt, "tempo " + DecimalText(tempo) + " bpm outside " + DecimalText(kMinTempo) + ".." +
                                          DecimalText(kMaxTempo));
    }
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        return decoder.Fail(kSampleRateAt, "sample rate " + DecimalText(sampleRate) + " Hz outside " +
                                               DecimalText(kMinSampleRate) + ".." + DecimalText(kMaxSampleRate));
    }
    // isfinite is checked first because NaN compares false with everything and would pass the <
    // 0.0 test on its own.
    if (!std::isfinite(length) || length < 0.0) {
        return decoder.Fail(kLengthAt, "length " + DecimalText(length) + " s is not a finite number of seconds >= 0");
    }
    // The same rounding as the renderer's, which counts samples in int32.
    const double samples = std::nearbyint(double(sampleRate) * length);
    if (samples > double(INT32_MAX)) {
        return decoder.Fail(kLengthAt, "length " + DecimalText(length) + " s at " + DecimalText(sampleRate) +
                                           " Hz makes " + DecimalText(samples) + " samples, more than " +
                                           DecimalText(INT32_MAX));
    }
    sampleCount = int32_t(samples);
    return true;
}

// ReadCount has already refused negative counts and counts with no room for their tracks, so only
// zero is left to refuse here.
bool SongCheck::TrackCount(SongDecoder& decoder, int32_t count) {
    trackCount = count;
    if (trackCount == 0) return decoder.Fail(kTrackCountAt, "no tracks: a song needs at least its master track");
    // Four one-second float buffers per track. Example at 44,100 Hz: 1,521 tracks need
    // 1,073,217,600 bytes, under 1 GiB, while 1,522 need 1,073,923,200, over it.
    const int64_t channelBytes = int64_t(trackCount) * sampleRate * 4 * int64_t(sizeof(float));
    if (channelBytes > maxMemory) {
        decoder.Fail(kTrackCountAt, DecimalText(trackCount) + " tracks at " + DecimalText(sampleRate) + " Hz need " +
                                        DecimalText(Megabytes(channelBytes)) + " MB of channel buffers, more than " +
                                        DecimalText(maxMemory >> 20) + " MB");
        // Assigned after Fail, which sets errorTrack from the decoder's position (no track yet),
        // so this value is the one kept. With 1 GiB at 44,100 Hz it is 1,521: tracks 0..1520 fit.
        decoder.errorTrack =
            int32_t(maxMemory / (int64_t(sampleRate) * 4 * int64_t(sizeof(float))));  // the first too many
        return false;
    }
    // The running total starts here; each track's buffers are added in TrackEnd.
    memoryBytes = dataSize;  // the song data stays in memory while it plays
    return true;
}

// at is the offset of the track's head; TrackEnd reports the track's memory fault there.
bool SongCheck::TrackStart(SongDecoder& decoder, int32_t index, int64_t at, float gain) {
    trackIndex = index;
    devices.clear();
    trackAt = at;
    trackItemBytes = 0;
    if (!std::isfinite(gain)) return decoder.Fail(at, "track gain " + DecimalText(gain) + " is not finite");
    return true;
}

// Runs after the track's automations, so each device's value lists hold its saved values plus
// every automated point.
bool SongCheck::TrackEnd(SongDecoder& decoder, int32_t index) {
    if (devices.empty()) tracksWithoutDevices.push_back(index);
    // The Track object, its four one-second float buffers, and its inputs, events and automations
    // as counted so far.
    memoryBytes += int64_t(sizeof(Track)) + 4 * int64_t(sampleRate) * int64_t(sizeof(float)) + trackItemBytes;
    if (memoryBytes > maxMemory) {
        return decoder.Fail(trackAt, "the song needs " + DecimalText(Megabytes(memoryBytes)) +
                                         " MB by this track, more than the " + DecimalText(maxMemory >> 20) +
                                         " MB allowed");
    }
    // Devices are added in chain order, so a memory fault names the first device that takes the
    // total over the limit.
    for (size_t d = 0; d < devices.size(); ++d) {
        const DeviceSeen& device = devices[d];
        const DeviceMemory memory = DeviceMemory::Of(DeviceType(device.type), device.values, sampleRate, tempo,
                                                     device.blockBytes, device.decodedSamples);
        if (memory.longestLineSeconds > DeviceMemory::kMaxLineSeconds) {
            // The decoder's device position was cleared when its device list ended, so
            // FailAtDevice sets it again for this device.
            return decoder.FailAtDevice(device.typeAt, int32_t(d), device.type,
                                        "a parameter value asks for a delay line of " +
                                            DecimalText(std::round(memory.longestLineSeconds * 10.0) / 10.0) +
                                            " s, longer than the " + DecimalText(DeviceMemory::kMaxLineSeconds) +
                                            " s allowed");
        }
        // Each device also costs its pointer slot in the chain.
        memoryBytes += int64_t(sizeof(std::unique_ptr<::Device>)) + memory.bytes;
        if (memoryBytes > maxMemory) {
            return decoder.FailAtDevice(device.typeAt, int32_t(d), device.type,
                                        "needs " + DecimalText(Megabytes(memory.bytes)) +
                                            " MB, which takes the song to " + DecimalText(Megabytes(memoryBytes)) +
                                            " MB, more than the " + DecimalText(maxMemory >> 20) + " MB allowed");
        }
    }
    return true;
}

bool SongCheck::Input(SongDecoder& decoder, const SongDecoder::InputRecord& record) {
    const TrackInput& input = record.input;
    trackItemBytes += int64_t(sizeof(TrackInput));
    // Only earlier tracks may feed a track, so track 0 can have no inputs.
    if (input.sourceTrack < 0 || input.sourceTrack >= trackIndex) {
        const std::string earlier = trackIndex == 0 ? "the first track has none" : "0.." + DecimalText(trackIndex - 1);
        return decoder.Fail(record.at + kInputSourceAt, "source track " + DecimalText(input.sourceTrack) +
                                                            " is not an earlier track (" + earlier + ")");
    }
    if (input.firstChannel < 0 || input.firstChannel > 2) {
        return decoder.Fail(record.at + kInputChannelAt,
                            "first channel " + DecimalText(input.firstChannel) + " outside 0..2");
    }
    if (!std::isfinite(input.gain)) {
        return decoder.Fail(record.at + kInputGainAt, "input gain " + DecimalText(input.gain) + " is not finite");
    }
    ++inputCount;
    // Channel 2 is where side-chain inputs start; they land on channels 2 and 3.
    if (input.firstChannel == 2) ++sideChainInputs;
    // Only the last track's inputs are listed as master inputs.
    if (trackIndex == trackCount - 1) masterInputs.push_back(input.sourceTrack);
    return true;
}

bool SongCheck::Device(SongDecoder& decoder, const SongDecoder::DeviceRecord& record) {
    const int32_t type = record.type;
    if (type >= kDeviceTypeCount) {
        return decoder.Fail(record.at, "type code " + DecimalText(type) + " is not a device type (0.." +
                                           DecimalText(kDeviceTypeCount - 1) + ")");
    }
    // isBuilt is asked once per type code; later devices of the same type reuse the cached answer.
    if (built[size_t(type)] == 0) built[size_t(type)] = isBuilt(type) ? 1 : -1;
    if (built[size_t(type)] < 0)
        return decoder.Fail(record.at, "type code " + DecimalText(type) + " is not built into this program");

    DeviceSeen seen;
    seen.type = type;
    seen.typeAt = record.at;
    seen.blockBytes = int32_t(record.block.size());
    if (DeviceType(type) == DeviceType::GsmSampler) {
        if (!CheckSamplerBlock(decoder, record)) return false;
        // CheckSamplerBlock pushes a recording only for a non-empty block, so back() is this
        // device's recording only in that case.
        if (!record.block.empty()) seen.decodedSamples = recordings.back().decodedSamples;
    } else {
        if (!CheckParameterBlock(decoder, record)) return false;
        // The values applied by the loader, as far as the device has
        // parameters: a block may hold more, which no device reads, and a
        // list for each would cost the check far more than the block.
        const int32_t count = std::min(StateBlock::ValueCount(seen.blockBytes), int32_t(DeviceParameters(type).size()));
        seen.values.resize(size_t(count));
        for (int32_t p = 0; p < count; ++p) {
            seen.values[size_t(p)].push_back(LoadField<float>(record.block.data() + StateBlock::ValueAt(p)));
        }
    }
    devices.push_back(std::move(seen));
    ++devicesPerType[size_t(type)];
    return true;
}

// Example: 4 bytes (no values) and 12 bytes pass; 0 bytes and 6 bytes are refused.
bool SongCheck::CheckParameterBlock(SongDecoder& decoder, const SongDecoder::DeviceRecord& record) {
    // The loader applies the values the size holds and never reads the size
    // word; a count that differs from the device's own parameter count is allowed.
    const int32_t size = int32_t(record.block.size());
    if (size < StateBlock::Size(0) || size % StateBlock::kValueBytes != 0) {
        return decoder.Fail(record.at + kDeviceBlockSizeAt,
                            "parameter block of " + DecimalText(size) +
                                " bytes; expected 4 x count + 4 (count values and the size) for a count >= 0");
    }
    return true;
}

bool SongCheck::CheckSamplerBlock(SongDecoder& decoder, const SongDecoder::DeviceRecord& record) {
    const int32_t size = int32_t(record.block.size());
    if (size == 0) {  // no recording: a silent sampler
        ++emptySamplers;
        return true;
    }
    // Check returns a message for a malformed block and null otherwise; only after it passes is
    // Parts dereferenced.
    if (const char* fault = GsmSamplerBlock::Check(record.block.data(), size)) {
        return decoder.Fail(record.at + kDeviceBytes, "sampler block of " + DecimalText(size) + " bytes: " + fault);
    }
    const GsmSamplerBlock parts = *GsmSamplerBlock::Parts(record.block.data(), size);
    Recording recording;
    recording.track = trackIndex;
    // The device is pushed only after this returns, so the current size is the index it will get.
    recording.device = int32_t(devices.size());
    recording.compressedBytes = parts.compressedSize;
    // Example: 650 compressed bytes give 10 blocks of 65 bytes and 3,200 decoded samples.
    recording.blocks = recording.compressedBytes / GsmDecoder::kBlockBytes;
    recording.decodedSamples = recording.blocks * GsmDecoder::kBlockSamples;
    recording.uncompressedSize = parts.uncompressedSize;
    recordings.push_back(recording);
    return true;
}

// Kind 0 counts as a start and kind 1 as a release. Other kinds are counted and accepted but do
// not affect the note range.
bool SongCheck::Event(SongDecoder&, const SongDecoder::EventRecord& record) {
    trackItemBytes += int64_t(sizeof(NoteEvent));
    if (record.kind > 1) {
        ++otherEvents;
        return true;
    }
    ++(record.kind == 0 ? noteStarts : noteReleases);
    // lowestNote is -1 until the first start or release, which sets it outright.
    lowestNote = lowestNote < 0 ? record.note : std::min<int32_t>(lowestNote, record.note);
    highestNote = std::max<int32_t>(highestNote, record.note);
    return true;
}

bool SongCheck::Automation(SongDecoder& decoder, const SongDecoder::AutomationRecord& record) {
    const int32_t deviceCount = int32_t(devices.size());
    // Device indices refer to this track's chain only; devices is cleared in TrackStart.
    if (record.device < 0 || record.device >= deviceCount) {
        const std::string range = deviceCount == 0 ? "the track has no devices" : "0.." + DecimalText(deviceCount - 1);
        return decoder.Fail(record.at + kAutomationDeviceAt,
                            "device index " + DecimalText(record.device) + " out of range (" + range + ")");
    }
    DeviceSeen& seen = devices[size_t(record.device)];
    const DeviceTypeInfo& info = kDeviceTypes[size_t(seen.type)];
    const std::string target = "device " + DecimalText(record.device) + " (" + std::string(info.name) + ")";
    const int32_t parameter = record.parameter;
    const int32_t parameterCount = int32_t(DeviceParameters(seen.type).size());
    if (parameter < 0 || parameter >= parameterCount) {
        const std::string range =
            parameterCount == 0 ? target + " has no parameters" : target + " has 0.." + DecimalText(parameterCount - 1);
        return decoder.Fail(record.at + kAutomationParameterAt,
                            "parameter index " + DecimalText(parameter) + " out of range (" + range + ")");
    }
    const int32_t points = record.pointCount;
    if (points == 0) {
        return decoder.Fail(record.at + kAutomationPointCountAt, "no points: an automation needs at least one");
    }
    trackItemBytes += int64_t(sizeof(std::unique_ptr<::Automation>) + sizeof(::Automation)) +
                      int64_t(points) * int64_t(sizeof(AutomationPoint));
    // A block may hold fewer values than the type has parameters, so the list is added here for an
    // automated parameter that had no saved value.
    if (seen.values.size() <= size_t(parameter)) seen.values.resize(size_t(parameter) + 1);
    // The pointer stays valid through this automation's points: no device is added to the track
    // after its automations begin.
    pointValues = &seen.values[size_t(parameter)];
    // fewestPoints has no meaningful value until the first automation, which sets it outright.
    fewestPoints = automationCount == 0 ? points : std::min(fewestPoints, points);
    mostPoints = std::max(mostPoints, points);
    ++automationCount;
    return true;
}

bool SongCheck::Point(SongDecoder& decoder, const SongDecoder::PointRecord& record) {
    const int32_t k = record.index;
    const int32_t time = record.point.time;
    // Negative times would let the renderer's sample differences overflow.
    if (time < 0)
        return decoder.Fail(record.at,
                            "point " + DecimalText(k) + " at time " + DecimalText(time) + ", before the song start");
    // Equal times are allowed; previousTime is not compared for point 0, so it needs no reset
    // between automations.
    if (k > 0 && time < previousTime) {
        return decoder.Fail(record.at, "point " + DecimalText(k) + " at time " + DecimalText(time) +
                                           " comes before point " + DecimalText(k - 1) + " at time " +
                                           DecimalText(previousTime));
    }
    previousTime = time;
    pointValues->push_back(record.point.value);
    return true;
}
