/*
 * Steps a parameter curve block by block and can read or re-base it at any sample.
 */
#include "engine/automation.h"

#include <utility>

#include "devices/device.h"

void Automation::Process(int32_t n) {
    // Position only grows, so the search resumes from the last next point.
    nextPoint = NextAfter(position, nextPoint);
    device->SetParameter(parameter, Interpolate(nextPoint, position));
    position += n;
}

// Searches from point 0, so it leaves nextPoint untouched.
float Automation::ValueAt(int32_t time) const { return Interpolate(NextAfter(time, 0), time); }

void Automation::StartAt(int32_t first) {
    if (first <= 0 || points.empty()) return;
    const int32_t next = NextAfter(first, 0);
    // Example: points (0, 0) and (100, 1) with first 50 become (0, 0.5) and (50, 1). A point lying
    // exactly at first is dropped, but its value becomes the new start.
    std::vector<AutomationPoint> moved = {{0, Interpolate(next, first)}};
    for (size_t p = size_t(next); p < points.size(); ++p) moved.push_back({points[p].time - first, points[p].value});
    points = std::move(moved);
}

int32_t Automation::NextAfter(int32_t time, int32_t from) const {
    const int32_t pointCount = int32_t(points.size());
    while (from < pointCount && points[size_t(from)].time <= time) ++from;
    return from;
}

float Automation::Interpolate(int32_t next, int32_t time) const {
    // Before the first point the curve holds the first value, and after the last point it holds
    // the last.
    if (next == int32_t(points.size())) return points.back().value;
    if (next == 0) return points.front().value;
    const AutomationPoint& a = points[size_t(next - 1)];
    const AutomationPoint& b = points[size_t(next)];
    const double x = double(time - a.time) / double(b.time - a.time);
    return float((1.0 - x) * a.value + x * b.value);
}
