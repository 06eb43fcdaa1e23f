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

    // The value the curve has at sample `time`, as Process sends it there.
    float ValueAt(int32_t time) const;

    // Moves the curve so that its position 0 is sample `first`: it starts
    // at the value it has there and goes on through the later points.
    // Before the first Process.
    void StartAt(int32_t first);

    Device* device;  // not owned
    int32_t parameter = 0;
    std::vector<AutomationPoint> points;
    int32_t position = 0;
    int32_t nextPoint = 0;  // first point later than position

private:
    // The first point later than time, searching from point `from`.
    int32_t NextAfter(int32_t time, int32_t from) const;
    // The value at time, next being the first point later than it.
    float Interpolate(int32_t next, int32_t time) const;
};
