#include "dsp/delay_line.h"

#include <algorithm>

#include "dsp/globals.h"
#include "dsp/rounding.h"

void DelayLine::SetLength(float milliseconds) {
    const double samples = milliseconds * globalSampleRate * 0.001;
    const int32_t n = samples >= kMaxLength ? kMaxLength : std::max(RoundToInt(samples), 1);
    if (n == length) return;
    buffer.assign(size_t(n), 0.0f);
    position = 0;
    length = n;
}
