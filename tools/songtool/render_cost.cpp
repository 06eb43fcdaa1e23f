#include "tools/songtool/render_cost.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/render_forecast.h"
#include "devices/device_type.h"
#include "engine/create_device.h"
#include "song_file/song_check.h"
#include "song_file/song_decoder.h"
#include "song_file/song_model.h"

namespace {

// Nanoseconds a sample, by device type, one thread of a 2-core x86-64 of
// 2026 (songtool render --threads 1 of songs that hold one kind each,
// processor time): a voice for instruments, the whole device for effects.
// A subtractive voice's cost follows its settings: SubtractiveVoice.
constexpr std::array<double, kDeviceTypeCount> kNanosecondsPerSample{
    33.0,  // fm
    0.0,   // subtractive
    1.5,   // sampler
    3.4,   // distortion
    12.5,  // eq: and Equalizer for its bands
    8.0,   // bitcrusher
    55.0,  // delay
    4.5,   // compressor
    67.0,  // reverb
};
// Mixing a track's inputs and applying its gain, a sample.
constexpr double kTrackNanosecondsPerSample = 7.6;
// Voices an instrument has: a note beyond them takes the oldest one's.
constexpr int32_t kVoicePool = 256;

// A parameter's value in its unit, as the device's saved state holds it,
// or its default if the state is shorter.
double Parameter(const SongModel::Device& device, std::string_view name) {
    const auto table = DeviceParameters(device.type);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != name) continue;
        if ((i + 1) * sizeof(float) + sizeof(int32_t) > device.state.size()) return table[i].Default();
        float x;
        std::memcpy(&x, device.state.data() + i * sizeof(float), sizeof x);
        return table[i].toUnit(x);
    }
    return 0.0;
}

// The most voices a note of device d of track takes: its saved voice
// count, or more where an automation takes it higher (between two points
// the count lies between them).
double MostVoices(const SongModel::Track& track, size_t d) {
    const SongModel::Device& device = track.devices[d];
    double most = Parameter(device, "voiceCount");
    const auto table = DeviceParameters(device.type);
    for (const SongModel::Automation& automation : track.automations) {
        if (automation.device != int32_t(d) || size_t(automation.parameter) >= table.size() ||
            table[size_t(automation.parameter)].name != "voiceCount") {
            continue;
        }
        for (const AutomationPoint& point : automation.points) {
            most = std::max(most, table[size_t(automation.parameter)].toUnit(point.value));
        }
    }
    return most;
}

// What a subtractive voice costs a sample: a base, and each oscillator that
// sounds, more when its shape calls for the second pulse and when the pitch
// moves (vibrato, pitch envelope), which retunes it on every sample.
double SubtractiveVoice(const SongModel::Device& synth) {
    const bool vibrato = Parameter(synth, "vibratoAmount") != 0.0;
    const bool pitchMoves = vibrato || Parameter(synth, "pitchEnvAmount") != 0.0;
    double nanoseconds = 20.0 + (vibrato ? 8.0 : 0.0) + (Parameter(synth, "noiseLevel") > 0.0 ? 2.0 : 0.0);
    for (const char* osc : {"osc1", "osc2", "osc3"}) {
        if (!(Parameter(synth, std::string(osc) + "Level") > 0.0)) continue;
        nanoseconds +=
            14.0 + (Parameter(synth, std::string(osc) + "Shape") != 0.0 ? 9.0 : 0.0) + (pitchMoves ? 15.0 : 0.0);
    }
    return nanoseconds;
}

// An equalizer's high- and low-pass always run; each band runs when its
// gain is not 0.
double Equalizer(const SongModel::Device& eq) {
    double nanoseconds = kNanosecondsPerSample[size_t(DeviceType::Equalizer)];
    for (const char* band : {"band1Gain", "band2Gain", "band3Gain"}) {
        if (Parameter(eq, band) != 0.0) nanoseconds += 7.0;
    }
    return nanoseconds;
}

// The voice-samples of one instrument: each note sounds from its start to
// its release plus tailSamples (or for tailSamples from its start when
// releases do not end it), voices at a time, at most kVoicePool at once.
double VoiceSamples(const std::vector<SongModel::Event>& events, int32_t voices, double tailSamples, bool releaseEnds,
                    double end) {
    std::vector<std::pair<double, int32_t>> changes;  // (time, change in sounding voices)
    std::array<std::vector<double>, 256> sounding;    // start times of the unreleased notes
    auto add = [&](double from, double to) {
        from = std::min(from, end);
        to = std::min(to, end);
        if (to <= from) return;
        changes.emplace_back(from, voices);
        changes.emplace_back(to, -voices);
    };
    for (const SongModel::Event& event : events) {
        if (event.kind == 0 && !releaseEnds) {
            add(event.time, event.time + tailSamples);
        } else if (event.kind == 0) {
            sounding[event.note].push_back(event.time);
        } else if (event.kind == 1 && releaseEnds) {
            for (double start : sounding[event.note]) add(start, event.time + tailSamples);
            sounding[event.note].clear();
        }
    }
    for (const auto& starts : sounding) {
        for (double start : starts) add(start, end);
    }
    std::sort(changes.begin(), changes.end());
    double samples = 0.0;
    int64_t count = 0;
    double last = 0.0;
    for (const auto& [time, change] : changes) {
        samples += double(std::min<int64_t>(count, kVoicePool)) * (time - last);
        count += change;
        last = time;
    }
    return samples;
}

}  // namespace

RenderCost::RenderCost(std::span<const uint8_t> data, const SongCheck& check)
    : songSeconds(check.length), sampleRate(check.sampleRate) {
    SongModel song(0, 0, 0.0);
    SongDecoder::Decode(data, &song);
    const double end = check.sampleCount;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        SongModel::Track& track = song.tracks[t];
        std::stable_sort(track.events.begin(), track.events.end(),
                         [](const SongModel::Event& a, const SongModel::Event& b) { return a.time < b.time; });
        trackSamples += end;
        seconds += end * kTrackNanosecondsPerSample;
        for (size_t d = 0; d < track.devices.size(); ++d) {
            const SongModel::Device& device = track.devices[d];
            const auto type = DeviceType(device.type);
            double samples = end;
            if (type == DeviceType::FmSynth || type == DeviceType::SubtractiveSynth) {
                const double release = Parameter(device, type == DeviceType::FmSynth ? "op2Release" : "ampRelease");
                samples = VoiceSamples(track.events, int32_t(MostVoices(track, d)), release / 1000.0 * check.sampleRate,
                                       true, end);
                voiceSamples += samples;
            } else if (type == DeviceType::GsmSampler) {
                const auto recording = std::find_if(
                    check.recordings.begin(), check.recordings.end(),
                    [&](const SongCheck::Recording& r) { return r.track == int32_t(t) && r.device == int32_t(d); });
                const double length = recording == check.recordings.end() ? 0.0 : recording->decodedSamples;
                samples = VoiceSamples(track.events, 1, length, false, end);
                voiceSamples += samples;
            } else {
                effectSamples += samples;
            }
            seconds += samples * (type == DeviceType::SubtractiveSynth ? SubtractiveVoice(device)
                                  : type == DeviceType::Equalizer      ? Equalizer(device)
                                                                       : kNanosecondsPerSample[device.type]);
        }
    }
    seconds *= 1e-9;
}

std::string RenderCost::Summary() const {
    char text[160];
    const double voices = songSeconds > 0.0 ? voiceSamples / (songSeconds * sampleRate) : 0.0;
    const double effects = songSeconds > 0.0 ? effectSamples / (songSeconds * sampleRate) : 0.0;
    std::snprintf(text, sizeof text, "%.1f voices and %.0f %s at %d Hz: about %s on one thread (%.1fx real time)",
                  voices, effects, effects == 1.0 ? "effect" : "effects", sampleRate,
                  seconds < 1.0 ? "a second or less" : RenderForecast::Duration(seconds).c_str(),
                  seconds > 0.0 ? songSeconds / seconds : 0.0);
    return text;
}
