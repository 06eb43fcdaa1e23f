#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Which instrument parameter a MIDI controller moves when a file is
// imported: "1:74=cutoff" (channel 1, controller 74) or "1:bend=pitchOffset"
// (channel 1's pitch bend). Channels are counted 1..16 as sequencers show
// them; controllers 0..127.
class MidiMapping {
public:
    static constexpr int32_t kBend = 128;  // controller for the pitch bend

    int32_t channel = 0;     // 0..15
    int32_t controller = 0;  // 0..127, or kBend
    std::string parameter;

    // False with the reason in *error.
    static bool Parse(std::string_view text, MidiMapping* mapping, std::string* error);
    // "channel 1 controller 74" or "channel 1 pitch bend".
    std::string Source() const;
};
