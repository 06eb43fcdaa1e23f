#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "engine/automation_point.h"
#include "engine/track_input.h"

// A song as its data holds it, record for record: what SongDecoder decodes
// into and SongWriter writes out, and what tools and tests build songs with.
// Events are kept at absolute sample times (the data holds deltas).
class SongModel {
public:
    struct Device {
        uint8_t type = 0;
        std::vector<uint8_t> state;  // the saved-state block, as it is
    };
    struct Event {
        int32_t time = 0;  // absolute, samples
        uint8_t kind = 0;  // 0 start, 1 release
        uint8_t note = 0;
        uint8_t velocity = 0;
    };
    struct Automation {
        int32_t device = 0;
        int32_t parameter = 0;
        std::vector<AutomationPoint> points;
    };
    struct Track {
        float gain = 1.0f;
        std::vector<TrackInput> inputs;
        std::vector<Device> devices;
        std::vector<Event> events;  // sorted by time (stable) when written
        std::vector<Automation> automations;

        Track& Input(int32_t source, float gain = 1.0f, int32_t firstChannel = 0);
        // A device with the common saved-state block: the values, then the size.
        Track& AddDevice(uint8_t type, std::initializer_list<float> parameters = {});
        Track& AddDevice(uint8_t type, const std::vector<float>& parameters);
        Track& Note(int32_t start, int32_t length, uint8_t note, uint8_t velocity = 100);
        Track& Automate(int32_t device, int32_t parameter, std::vector<AutomationPoint> points);
    };

    SongModel(int32_t tempo, int32_t sampleRate, double length)
        : tempo(tempo), sampleRate(sampleRate), length(length) {}

    Track& AddTrack(float gain = 1.0f);

    // The common saved-state block for a parameter list.
    static std::vector<uint8_t> ParameterBlock(const std::vector<float>& parameters);

    int32_t tempo;
    int32_t sampleRate;
    double length;
    std::deque<Track> tracks;  // a deque: AddTrack keeps earlier references valid
};
