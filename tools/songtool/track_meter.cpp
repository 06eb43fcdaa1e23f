/*
 * Accumulates per-value statistics as frames arrive and turns them into decibel and offset
 * readings on request.
 */
#include "tools/songtool/track_meter.h"

#include <cmath>

#include "engine/output_value.h"

void TrackMeter::Channel(int32_t c, double x) {
    const double magnitude = std::fabs(x);
    // !(magnitude <= peak) is also true for a NaN magnitude, so a NaN becomes the peak and the
    // isnan check keeps it there.
    if (!std::isnan(peak) && !(magnitude <= peak)) peak = magnitude;  // a NaN sticks
    sumOfSquares += x * x;
    sums[size_t(c)] += x;
    const int32_t value = UnclampedOutputValue(x);
    if (ClampedOutputValue(value) != value) ++clamped;
}

double TrackMeter::PeakDb() const { return 20.0 * std::log10(peak); }

double TrackMeter::RmsDb() const {
    if (frames == 0) return -INFINITY;
    // Divides by twice the frame count because sumOfSquares holds both channels.
    return 10.0 * std::log10(sumOfSquares / (2.0 * double(frames)));
}

double TrackMeter::DcOffset() const {
    if (frames == 0) return 0.0;
    const double left = sums[0] / double(frames);
    const double right = sums[1] / double(frames);
    return std::fabs(left) >= std::fabs(right) ? left : right;
}
