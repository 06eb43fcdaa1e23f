#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/automation_point.h"
#include "tools/song_source/beat_time.h"

// The points of an lfo line (lfo SHAPE CYCLE LOW HIGH [from P] [to P]): the
// wave between the stored values of its low and high, from its start to its
// end, one cycle every note value. Sine takes kSinePoints points a cycle
// (straight lines between them), the other shapes their corners: two
// points at one time make a jump. And the way back, for dump: the lfo
// line whose points are exactly those given, if there is one.
class LfoWave {
public:
    static constexpr int32_t kSinePoints = 16;
    static constexpr const char* kShapes[] = {"sine", "triangle", "square", "saw"};

    // The corners of one cycle of a shape: (phase, where between low and
    // high).
    static std::vector<std::pair<double, double>> Corners(std::string_view shape);
    // Samples per cycle of `beats` at this tempo and rate.
    static double CycleSamples(BeatTime beats, int32_t tempo, int32_t sampleRate);
    // How many points the wave from `from` to `to` has, at most: the
    // corners of every cycle begun, and the cut at the end.
    static double PointCount(size_t corners, double cycles) { return std::ceil(cycles) * double(corners) + 1.0; }
    // The points of the wave from `from` to `to` (to > from).
    static std::vector<AutomationPoint> Points(const std::vector<std::pair<double, double>>& corners, int64_t from,
                                               int64_t to, double cycle, float low, float high);

    struct Line {
        std::string shape;
        BeatTime cycle;  // beats
        float low = 0.0f;
        float high = 0.0f;
        int64_t from = 0;
        int64_t to = 0;
    };
    // The lfo whose points are exactly `points`, if one is; tried on every
    // shape, with cycles of note values 1/d up to 1/192 of a whole note
    // (and their multiples).
    static std::optional<Line> Recognise(const std::vector<AutomationPoint>& points, int32_t tempo, int32_t sampleRate);
};
