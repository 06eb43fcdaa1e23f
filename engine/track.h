#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/device.h"
#include "engine/automation.h"
#include "engine/note_event.h"
#include "engine/track_input.h"

class Song;

// One track: inputs from earlier tracks, a device chain working in place on
// four channels (0/1 the signal, 2/3 a side-chain feed), note events and
// automation. Process renders its next n samples: Prepare, then Render.
class Track {
public:
    // Reads one track record with the song's reader.
    explicit Track(Song* song);

    void Process(int32_t n);
    // Hands the block's note events to the devices and applies the block's
    // automation. Touches nothing outside this track.
    void Prepare(int32_t n);
    // Renders the prepared block: reads the channels of the input tracks.
    void Render(int32_t n);

    std::array<std::vector<float>, 4> channels;  // one second each
    std::array<float*, 4> channelPointers{};     // what devices receive
    Song* song;                                  // not owned
    float gain = 1.0f;
    std::vector<TrackInput> inputs;
    std::vector<std::unique_ptr<Device>> devices;  // chain order
    std::vector<NoteEvent> events;
    std::vector<std::unique_ptr<Automation>> automations;
    int32_t position = 0;   // samples rendered since the song start
    int32_t eventTime = 0;  // absolute time of the last dispatched event
    int32_t nextEvent = 0;  // index of the next event to dispatch

private:
    void DispatchEvents(int32_t n);
};
