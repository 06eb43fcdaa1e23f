#include "effects/equalizer_type.h"

#include <array>

// The high- and low-pass always run; each band runs when its gain is not 0.
double equalizer_type::NanosecondsPerSample(const SavedParameters& settings) {
    double nanoseconds = 12.5;
    for (const int32_t gain : std::array{Equalizer::Band1Gain, Equalizer::Band2Gain, Equalizer::Band3Gain}) {
        if (settings[gain] != 0.0) nanoseconds += 7.0;
    }
    return nanoseconds;
}
