#pragma once

#include <cstdint>

struct AutomationPoint {
    int32_t time = 0;    // samples since the song start
    float value = 0.0f;  // normalised parameter value
};
