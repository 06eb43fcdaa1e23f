#include "tools/song_source/lfo_wave.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "dsp/sine.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The finest note value tried when recognising a cycle: 1/192 of a whole
// note (a 128th-note triplet), and every count of it.
constexpr int64_t kFinestNoteValue = 192;
// How far, in samples, a cycle may lie from the one the points suggest
// (their times are whole samples; within a cycle, its first corner after
// the start tells it to 8 samples) and still be tried.
constexpr double kEstimateSlack = 16.0;

bool Same(const std::vector<AutomationPoint>& a, const std::vector<AutomationPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].time != b[i].time || a[i].value != b[i].value) return false;
    }
    return true;
}

// The cycle the points suggest, in samples, from the latest corner whose
// phase is known (the first corner of the last whole cycle, or within the
// first); 0 if none tells.
double CycleEstimate(const std::vector<AutomationPoint>& points, const std::vector<std::pair<double, double>>& corners,
                     size_t perCycle) {
    const double from = points.front().time;
    const size_t cycles = (points.size() - 1) / perCycle;
    if (cycles > 0) return (points[cycles * perCycle].time - from) / double(cycles);
    for (size_t k = points.size() - 1; k-- > 1;) {
        if (corners[k].first > 0.0) return (points[k].time - from) / corners[k].first;
    }
    return 0.0;
}

}  // namespace

std::vector<std::pair<double, double>> LfoWave::Corners(std::string_view shape) {
    if (shape == "triangle") return {{0.0, 0.5}, {0.25, 1.0}, {0.75, 0.0}, {1.0, 0.5}};
    if (shape == "square") return {{0.0, 1.0}, {0.5, 1.0}, {0.5, 0.0}, {1.0, 0.0}};
    if (shape != "sine") return {{0.0, 0.0}, {1.0, 1.0}};
    std::vector<std::pair<double, double>> corners;
    for (int32_t k = 0; k < kSinePoints; ++k) {
        corners.push_back({double(k) / kSinePoints, 0.5 + 0.5 * Sin(kTwoPi * k / kSinePoints)});
    }
    corners.push_back({1.0, corners.front().second});
    return corners;
}

double LfoWave::CycleSamples(BeatTime beats, int32_t tempo, int32_t sampleRate) {
    return double(beats.numerator) / double(beats.denominator) * 60.0 / tempo * sampleRate;
}

std::vector<AutomationPoint> LfoWave::Points(const std::vector<std::pair<double, double>>& corners, int64_t from,
                                             int64_t to, double cycle, float low, float high) {
    std::vector<AutomationPoint> points;
    auto stored = [&](double y) { return float((1.0 - y) * double(low) + y * double(high)); };
    // Where the wave is at a phase of its cycle, 0..1: between corners.
    auto wave = [&corners](double phase) {
        for (size_t k = 1; k < corners.size(); ++k) {
            if (phase < corners[k].first) {
                const auto& [p0, y0] = corners[k - 1];
                const auto& [p1, y1] = corners[k];
                return y0 + (y1 - y0) * (phase - p0) / (p1 - p0);
            }
        }
        return corners.back().second;
    };
    // A cycle's first corner is the one before's last, unless the wave
    // jumps there (saw, square): then both, at one time.
    const bool continuous = corners.front().second == corners.back().second;
    for (int64_t c = 0;; ++c) {
        for (size_t k = 0; k < corners.size(); ++k) {
            if (c > 0 && k == 0 && continuous) continue;
            const int64_t time = int64_t(std::nearbyint(double(from) + (double(c) + corners[k].first) * cycle));
            if (time >= to) {
                // Cut at the end, with the value the wave has there.
                const double phase = double(to - from) / cycle;
                points.push_back(
                    {int32_t(to), stored(time == to ? corners[k].second : wave(phase - std::floor(phase)))});
                return points;
            }
            points.push_back({int32_t(time), stored(corners[k].second)});
        }
    }
}

std::optional<LfoWave::Line> LfoWave::Recognise(const std::vector<AutomationPoint>& points, int32_t tempo,
                                                int32_t sampleRate) {
    if (points.size() < 2) return std::nullopt;
    Line line;
    line.from = points.front().time;
    line.to = points.back().time;
    if (line.to <= line.from) return std::nullopt;
    for (const char* shape : kShapes) {
        const std::vector<std::pair<double, double>> corners = Corners(shape);
        const bool continuous = corners.front().second == corners.back().second;
        const size_t perCycle = corners.size() - (continuous ? 1 : 0);
        // Low and high are the values of the first cycle's corners at 0 and 1.
        size_t atLow = corners.size(), atHigh = corners.size();
        for (size_t k = 0; k < corners.size(); ++k) {
            if (corners[k].second == 0.0 && atLow == corners.size()) atLow = k;
            if (corners[k].second == 1.0 && atHigh == corners.size()) atHigh = k;
        }
        if (std::max(atLow, atHigh) >= points.size() - 1) continue;  // not both before the cut
        line.low = points[atLow].value;
        line.high = points[atHigh].value;
        line.shape = shape;
        const double estimate = CycleEstimate(points, corners, perCycle);
        if (!(estimate > 0.0)) continue;
        const double wholeNotes = estimate * tempo / (60.0 * sampleRate) / 4.0;
        std::set<std::pair<int64_t, int64_t>> tried;
        for (int64_t d = 1; d <= kFinestNoteValue; ++d) {
            const int64_t n = std::llround(wholeNotes * double(d));
            const std::optional<BeatTime> beats = n < 1 ? std::nullopt : BeatTime::Make(n * 4, d);
            if (!beats || !tried.insert({beats->numerator, beats->denominator}).second) continue;
            const double cycle = CycleSamples(*beats, tempo, sampleRate);
            if (std::abs(cycle - estimate) > kEstimateSlack) continue;
            if (!Same(Points(corners, line.from, line.to, cycle, line.low, line.high), points)) continue;
            line.cycle = *beats;
            return line;
        }
    }
    return std::nullopt;
}
