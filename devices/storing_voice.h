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

    // Stores voices[0] (this voice) and as many of the voices after it (up
    // to count, all of one instrument) as its instrument renders side by
    // side, each as its Store would: voice k's values land in left[k] and
    // right[k], its noise comes from seeds[k], the samples it stored in
    // stored[k]. Returns how many voices it took, at least 1.
    virtual int32_t StoreSideBySide(StoringVoice* const* voices, int32_t count, double* const* left,
                                    double* const* right, int32_t samples, int32_t* seeds, int32_t* stored,
                                    SineMemo& sines) {
        (void)voices;
        (void)count;
        stored[0] = Store(left[0], right[0], samples, seeds[0], sines);
        return 1;
    }
};
