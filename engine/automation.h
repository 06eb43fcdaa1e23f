#pragma once

#include <cstdint>
#include <vector>

#include "engine/automation_point.h"

class Device;

// A parameter curve of one device of a track: once per block it sends the
// value at the block's first sample, interpolated linearly between points.
class Automation {
public:
    // The loader fills points, in time order.
    Automation(Device* device, int32_t parameter) : device(device), parameter(parameter) {}

    void Process(int32_t n);

    Device* device;  // not owned
    int32_t parameter = 0;
    std::vector<AutomationPoint> points;
    int32_t position = 0;
    int32_t nextPoint = 0;  // first point later than position
};
