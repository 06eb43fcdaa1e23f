/*
 * Builds the names a dump gives tracks and devices. Track names start as track0, track1 and so on,
 * with master last, and device names come from the device types. The names file's track names
 * replace them only when there is one per track and all are valid and distinct. Each track's
 * device names from the file replace the derived ones only when they match that track's device
 * count and are valid and distinct within the track.
 */
#include "tools/song_source/dump_names.h"

#include <map>

#include "devices/device_type.h"
#include "engine/device_types.h"

DumpNames::DumpNames(const SongModel& song, const SongNames* given) {
    const size_t count = song.tracks.size();
    // The last track is always master, whatever the count.
    for (size_t t = 0; t < count; ++t) trackNames.push_back(t + 1 == count ? "master" : "track" + std::to_string(t));
    for (const SongModel::Track& track : song.tracks) deviceNames.push_back(DerivedDeviceNames(track));
    if (!given) return;
    beatsPerBar = given->beatsPerBar;
    // A names file with another track count still sets beatsPerBar but leaves source null.
    if (given->tracks.size() != count) return;
    for (size_t t = 0; t < count; ++t) {
        for (size_t u = 0; u < t; ++u) {
            // One duplicate or invalid track name drops every name in the file.
            if (given->tracks[u] == given->tracks[t]) return;
        }
        if (!SongNames::IsName(given->tracks[t])) return;
    }
    trackNames = given->tracks;
    source = given;
    for (size_t t = 0; t < count; ++t) {
        const std::vector<std::string>& devices = given->devices[t];
        bool usable = devices.size() == song.tracks[t].devices.size();
        for (size_t d = 0; usable && d < devices.size(); ++d) {
            usable = SongNames::IsName(devices[d]);
            for (size_t e = 0; usable && e < d; ++e) usable = devices[e] != devices[d];
        }
        // A track whose device names fail keeps its derived names, while other tracks still take
        // theirs.
        if (usable) deviceNames[t] = devices;
    }
}

std::string DumpNames::Free(std::string name) const {
    while (reserved.count(name) != 0) name += "x";
    return name;
}

// The name each device goes by: its type, numbered when the type repeats.
std::vector<std::string> DumpNames::DerivedDeviceNames(const SongModel::Track& track) {
    std::map<int32_t, int32_t> perType;
    for (const SongModel::Device& device : track.devices) ++perType[device.type];
    std::map<int32_t, int32_t> seen;
    std::vector<std::string> names;
    for (const SongModel::Device& device : track.devices) {
        std::string name(kDeviceTypes[device.type].name);
        // With devices of types A, B, A, the names are A1, B and A2, because a type used only once
        // gets no number.
        if (perType[device.type] > 1) name += std::to_string(++seen[device.type]);
        names.push_back(name);
    }
    return names;
}
