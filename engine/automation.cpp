#include "engine/automation.h"

#include "devices/device.h"

void Automation::Process(int32_t n) {
    const int32_t pointCount = int32_t(points.size());
    while (nextPoint < pointCount && points[size_t(nextPoint)].time <= position) ++nextPoint;
    float value;
    if (nextPoint == pointCount) {
        value = points.back().value;
    } else if (nextPoint == 0) {
        value = points.front().value;
    } else {
        const AutomationPoint& a = points[size_t(nextPoint - 1)];
        const AutomationPoint& b = points[size_t(nextPoint)];
        const double x = double(position - a.time) / double(b.time - a.time);
        value = float((1.0 - x) * a.value + x * b.value);
    }
    device->SetParameter(parameter, value);
    position += n;
}
