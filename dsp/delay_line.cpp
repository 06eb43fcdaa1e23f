#include "dsp/delay_line.h"

#include <algorithm>

#include "dsp/globals.h"
#include "dsp/rounding.h"

void DelayLine::SetLength(float milliseconds) {
    int32_t n = RoundToInt(milliseconds * globalSampleRate * 0.001);
    n = std::clamp(n, 1, kMaxLength);
    if (n == length) return;
    buffer.assign(size_t(n), 0.0f);
    position = 0;
    length = n;
}
