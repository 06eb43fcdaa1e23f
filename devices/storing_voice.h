#pragma once

#include <cstdint>

#include "devices/voice.h"

class SineMemo;

// A voice that can hand over its samples instead of adding them into the
// channels, so that its instrument may render its voices in any order and
// still add them up in voice order. Store does what Process(count) would,
// but keeps for each sample the double values Process would add to
// channel 0 and to channel 1 in left and right, draws its noise from seed
// and takes its sines from sines; it returns the samples stored (fewer than
// count when the voice ends on the way). NoiseDraws says how many noise
// values Process(count) or Store(count) would draw now.
class StoringVoice : public Voice {
public:
    using Voice::Voice;

    virtual int32_t NoiseDraws(int32_t count) const = 0;
    virtual int32_t Store(double* left, double* right, int32_t count, int32_t& seed, SineMemo& sines) = 0;
};
