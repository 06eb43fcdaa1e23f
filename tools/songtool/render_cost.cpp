#include "tools/songtool/render_cost.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/render_forecast.h"
#include "devices/instrument.h"
#include "devices/saved_parameters.h"
#include "engine/device_types.h"
#include "song_file/song_check.h"
#include "song_file/song_decoder.h"
#include "song_file/song_model.h"

namespace {

// Mixing a track's inputs and applying its gain, a sample.
constexpr double kTrackNanosecondsPerSample = 7.6;

// The voice-samples of one instrument: each note sounds from its start to
// its release plus tailSamples (or for tailSamples from its start when
// releases do not end it), voices at a time, at most the voice pool at once.
double VoiceSamples(const std::vector<SongModel::Event>& events, int32_t voices, double tailSamples, bool releaseEnds,
                    double end) {
    std::vector<std::pair<double, int32_t>> changes;  // (time, change in sounding voices)
    std::array<std::vector<double>, 256> sounding;    // start times of the unreleased notes, by note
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
        samples += double(std::min<int64_t>(count, Instrument::VoicePoolSize)) * (time - last);
        count += change;
        last = time;
    }
    return samples;
}

// The most voices a note of device d of track takes: its saved voice
// count, or more where an automation takes it higher (between two points
// the count lies between them).
double MostVoices(const SongModel::Track& track, size_t d, const DeviceTypeInfo& type,
                  const SavedParameters& settings) {
    double most = settings[type.voiceCountParameter];
    const ParameterDescription& voiceCount = type.parameters[size_t(type.voiceCountParameter)];
    for (const SongModel::Automation& automation : track.automations) {
        if (automation.device != int32_t(d) || automation.parameter != type.voiceCountParameter) continue;
        for (const AutomationPoint& point : automation.points) most = std::max(most, voiceCount.toUnit(point.value));
    }
    return most;
}

}  // namespace

RenderCost::RenderCost(std::span<const uint8_t> data, const SongCheck& check)
    : songSeconds(check.length), sampleRate(check.sampleRate) {
    SongModel song(0, 0, 0.0);
    SongDecoder::DecodeSettings(data, &song);  // a block of values or a recording is not copied
    const double end = check.sampleCount;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        SongModel::Track& track = song.tracks[t];
        std::stable_sort(track.events.begin(), track.events.end(),
                         [](const SongModel::Event& a, const SongModel::Event& b) { return a.time < b.time; });
        trackSamples += end;
        seconds += end * kTrackNanosecondsPerSample;
        for (size_t d = 0; d < track.devices.size(); ++d) {
            const SongModel::Device& device = track.devices[d];
            const DeviceTypeInfo& type = kDeviceTypes[size_t(device.type)];
            const SavedParameters settings(device.state, type.parameters);
            double samples = end;
            if (type.isInstrument && type.releaseParameter >= 0) {
                samples = VoiceSamples(track.events, int32_t(MostVoices(track, d, type, settings)),
                                       settings[type.releaseParameter] / 1000.0 * check.sampleRate, true, end);
                voiceSamples += samples;
            } else if (type.isInstrument) {
                const auto recording = std::find_if(
                    check.recordings.begin(), check.recordings.end(),
                    [&](const SongCheck::Recording& r) { return r.track == int32_t(t) && r.device == int32_t(d); });
                const double length = recording == check.recordings.end() ? 0.0 : recording->decodedSamples;
                samples = VoiceSamples(track.events, 1, length, false, end);
                voiceSamples += samples;
            } else {
                effectSamples += samples;
            }
            seconds += samples * type.nanosecondsPerSample(settings);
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
