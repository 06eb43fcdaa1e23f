/*
 * Turns a delay time into a whole sample count and clears and resizes the line only when that
 * count changes.
 */
#include "dsp/delay_line.h"

#include <algorithm>

#include "dsp/globals.h"
#include "dsp/rounding.h"

int32_t DelayLine::LengthFor(float milliseconds, double sampleRate) {
    const double samples = milliseconds * sampleRate * 0.001;
    // Counts run from 1 to kMaxLength: 0 ms still gives 1.
    return samples >= kMaxLength ? kMaxLength : std::max(RoundToInt(samples), 1);
}

void DelayLine::SetLength(float milliseconds) {
    const int32_t n = LengthFor(milliseconds, globalSampleRate);
    if (n == length) return;
    buffer.assign(size_t(n), 0.0f);  // within the capacity: no allocation
    position = 0;
    length = n;
}
