#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/device.h"
#include "engine/automation.h"
#include "engine/note_event.h"
#include "engine/track_input.h"

class TrustedReader;

// One track: inputs from other tracks, a device chain working in place on
// four channels (0/1 the signal, 2/3 a side-chain feed), note events and
// automation. Process renders its next n samples: Prepare, then Render.
class Track {
public:
    // Reads one track record; its channels hold one second at sampleRate.
    // The inputs read nothing until Connect gives them their sources.
    Track(TrustedReader& reader, int32_t sampleRate, int32_t tempo);

    // Where input `input` reads: its source track's channels 0 and 1,
    // which stay in place for the song's life.
    void Connect(size_t input, const float* left, const float* right);

    // Drops this track's inputs from track `source` into channels 0/1
    // (an input with first channel 1 feeds both pairs and goes whole); its
    // side-chain feeds into 2/3 stay.
    void DropInputsFrom(int32_t source);
    // Starts the track at sample `first`: notes that began (or ended)
    // before it are left out, later ones keep their times, every automation
    // starts at its value there. Before the first Process.
    void StartAt(int32_t first);

    void Process(int32_t n);
    // Hands the block's note events to the devices and applies the block's
    // automation. Touches nothing outside this track.
    void Prepare(int32_t n);
    // Renders the prepared block: reads the channels of the input tracks.
    void Render(int32_t n);

    std::array<std::vector<float>, 4> channels;  // one second each
    std::array<float*, 4> channelPointers{};     // what devices receive
    float gain = 1.0f;
    std::vector<TrackInput> inputs;
    std::vector<std::unique_ptr<Device>> devices;  // chain order
    std::vector<NoteEvent> events;
    std::vector<std::unique_ptr<Automation>> automations;
    int32_t position = 0;   // samples rendered since the song start
    int32_t eventTime = 0;  // absolute time of the last dispatched event
    int32_t nextEvent = 0;  // index of the next event to dispatch
    // Samples from outside the song added into each channel, as an input
    // at gain 1 is (Song::FeedChannel); null for none.
    std::array<const float*, 4> feeds{};

private:
    void DispatchEvents(int32_t n);

    std::vector<std::array<const float*, 2>> sources;  // per input: what it reads (Connect)
};
