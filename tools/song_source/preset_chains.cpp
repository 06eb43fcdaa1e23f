/*
 * Groups presets into per-track device chains by their labels and hands each chain out once. The
 * constructor splits each label into a track name and a place counted from 1, keeps the first
 * preset for each place, and orders each chain by place in the order the tracks first appear. Take
 * removes a chain, so Left() ends up with only the chains no track claimed.
 */
#include "tools/song_source/preset_chains.h"

#include <algorithm>
#include <map>

#include "tools/song_source/number_text.h"

namespace {

// "lead 2" -> ("lead", 2); "lead" -> ("lead", 1).
std::pair<std::string, int64_t> TrackAndPlace(const std::string& label) {
    // Only a last word that parses as an integer of at least 1 counts as a place, so "lead 0" is a
    // whole track name with place 1.
    const size_t space = label.rfind(' ');
    int64_t place = 0;
    if (space != std::string::npos && NumberText::ParseInt(std::string_view(label).substr(space + 1), &place) &&
        place >= 1) {
        return {label.substr(0, space), place};
    }
    return {label, 1};
}

}  // namespace

PresetChains::PresetChains(const std::vector<DevicePreset>& presets, std::vector<std::string>* reports) {
    // std::map keeps places sorted, so places 1, 3 and 7 become devices 0, 1 and 2 with no gaps.
    std::map<std::string, std::map<int64_t, const DevicePreset*>> placed;
    std::vector<std::string> order;
    for (const DevicePreset& preset : presets) {
        const auto [track, place] = TrackAndPlace(preset.label);
        if (!placed.count(track)) order.push_back(track);
        const auto [at, added] = placed[track].emplace(place, &preset);
        if (!added) {
            reports->push_back("two presets labelled \"" + preset.label + "\": " + at->second->where + " is taken, " +
                               preset.where + " left out");
        }
    }
    for (const std::string& track : order) {
        Chain chain{track, {}};
        for (const auto& [place, preset] : placed[track]) chain.devices.push_back(preset);
        chains.push_back(std::move(chain));
    }
}

std::vector<const DevicePreset*> PresetChains::Take(const std::string& track) {
    const auto found = std::find_if(chains.begin(), chains.end(), [&](const Chain& c) { return c.track == track; });
    if (found == chains.end()) return {};
    // The devices are moved out before the chain is erased, so a second Take of the same name
    // returns {}.
    std::vector<const DevicePreset*> devices = std::move(found->devices);
    chains.erase(found);
    return devices;
}
