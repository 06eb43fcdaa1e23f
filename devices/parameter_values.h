#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "dsp/curves.h"

// The values each parameter of a device takes while a song plays, by
// parameter index: its saved value and every automation point (between two
// points the value lies between them). An empty or missing list means the
// parameter keeps the value the device has.
using ParameterValues = std::vector<std::vector<float>>;

// The largest of a stepped parameter's values as a step count, or current
// when it takes none. Steps grow with the value, so no value between two
// automation points goes beyond the larger of them.
inline int32_t LargestStep(const ParameterValues& values, int32_t parameter, int32_t steps, int32_t current) {
    if (size_t(parameter) >= values.size() || values[size_t(parameter)].empty()) return current;
    int32_t largest = INT32_MIN;
    for (float value : values[size_t(parameter)]) largest = std::max(largest, ParamToStep(value, steps));
    return largest;
}
