#pragma once

#include <cstdint>
#include <span>
#include <string>

class SongCheck;

// What rendering a song costs, worked out from its notes and devices before
// any of it is rendered: the samples its voices and effects compute, and
// the time that takes on one thread, at what each kind of voice and effect
// costs a sample on the machine the costs were measured on (docs/limits.md).
//
// A voice sounds from its note's start until its release plus the
// instrument's release time (a sampler's, to the end of its recording),
// once per unison voice, at most 256 at a time on an instrument; a note
// never released sounds to the song's end. Every effect works through
// every sample. A voice count that an automation changes counts at the
// most it reaches; other automation (a release time) is not followed.
class RenderCost {
public:
    // data passed check.
    RenderCost(std::span<const uint8_t> data, const SongCheck& check);

    // One line: "41.2 voices and 18 effects at 44100 Hz: about 45 s on one
    // thread (4.8x real time)".
    std::string Summary() const;

    double voiceSamples = 0.0;   // over the song, each unison voice apart
    double effectSamples = 0.0;  // over the song
    double trackSamples = 0.0;   // tracks times samples: mixing and gain
    double songSeconds = 0.0;
    int32_t sampleRate = 0;
    double seconds = 0.0;  // the estimated time of a render on one thread
};
