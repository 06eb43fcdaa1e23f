/*
 * Removes DC offset from 16-bit samples in place with a one-pole high-pass filter, rounding and
 * clamping each result to the int16 range.
 */
#include "tools/song_source/sample_import.h"

#include <algorithm>

#include "dsp/rounding.h"

void SampleImport::BlockDc(std::vector<int16_t>* samples, int32_t sampleRate) {
    // R for a corner near 5 Hz: 1 - 2 pi 5 / rate.
    const double r = 1.0 - 2.0 * 3.141592653589793 * 5.0 / std::max(sampleRate, 1000);
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (int16_t& sample : *samples) {
        const double x = sample;
        const double y = x - previousIn + r * previousOut;
        previousIn = x;
        previousOut = y;
        sample = int16_t(std::clamp(RoundToInt(y), -32768, 32767));
    }
}
