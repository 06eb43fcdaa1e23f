/*
 * Builds a SongModel by appending records to its vectors. Each Track builder returns the same
 * track, so calls chain, and AddTrack returns a reference into the deque that later AddTrack calls
 * leave valid. ParameterBlock makes the saved-state block that AddDevice stores.
 */
#include "song_file/song_model.h"

#include "devices/packed_field.h"
#include "devices/state_block.h"

SongModel::Track& SongModel::Track::Input(int32_t source, float inputGain, int32_t firstChannel) {
    // The braced order puts firstChannel before the gain, unlike the parameter order.
    inputs.push_back({source, firstChannel, inputGain});
    return *this;
}

SongModel::Track& SongModel::Track::AddDevice(uint8_t type, std::initializer_list<float> parameters) {
    return AddDevice(type, std::vector<float>(parameters));
}

SongModel::Track& SongModel::Track::AddDevice(uint8_t type, const std::vector<float>& parameters) {
    devices.push_back({type, ParameterBlock(parameters)});
    return *this;
}

// Adds a start (kind 0) at start and a release (kind 1, velocity 0) at start + noteLength. For
// example, Note(100, 50, 60) gives events at 100 and 150.
SongModel::Track& SongModel::Track::Note(int32_t start, int32_t noteLength, uint8_t note, uint8_t velocity) {
    events.push_back({start, 0, note, velocity});
    events.push_back({start + noteLength, 1, note, 0});
    return *this;
}

SongModel::Track& SongModel::Track::Automate(int32_t device, int32_t parameter, std::vector<AutomationPoint> points) {
    automations.push_back({device, parameter, std::move(points)});
    return *this;
}

SongModel::Track& SongModel::AddTrack(float gain) {
    tracks.emplace_back();
    tracks.back().gain = gain;
    return tracks.back();
}

// Each value becomes its own field, and the field from StateBlock::Size of the count comes last.
// An empty list gives a block holding only that size field.
std::vector<uint8_t> SongModel::ParameterBlock(const std::vector<float>& parameters) {
    std::vector<uint8_t> block;
    for (float value : parameters) AppendField(block, value);
    AppendField(block, StateBlock::Size(int32_t(parameters.size())));
    return block;
}
