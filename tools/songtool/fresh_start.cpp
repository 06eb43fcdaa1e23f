/*
 * Cuts a loaded song so that rendering from position 0 gives its samples from `first` onward. Each
 * track's note events hold times as deltas, so they are walked with a running absolute time:
 * events before `first` are dropped, and the first one kept gets its delta measured from `first`.
 * Each automation is rebuilt as a point at 0 holding its value at `first`, followed by its later
 * points moved back by `first`.
 */
#include "tools/songtool/fresh_start.h"

#include <utility>
#include <vector>

#include "engine/song.h"

namespace {

// The automation's value at position, as Automation::Process computes it.
float ValueAt(const std::vector<AutomationPoint>& points, int32_t position, size_t* next) {
    // Finds the first point later than position and interpolates linearly between it and the one
    // before; for example, points (0, 0) and (100, 1) at position 25 give x = 0.25 and value 0.25.
    // Callers pass only non-empty points, so front() and back() exist.
    size_t nextPoint = 0;
    while (nextPoint < points.size() && points[nextPoint].time <= position) ++nextPoint;
    *next = nextPoint;
    if (nextPoint == points.size()) return points.back().value;
    if (nextPoint == 0) return points.front().value;
    const AutomationPoint& a = points[nextPoint - 1];
    const AutomationPoint& b = points[nextPoint];
    // a.time <= position < b.time here, so the divisor is above zero.
    const double x = double(position - a.time) / double(b.time - a.time);
    return float((1.0 - x) * a.value + x * b.value);
}

}  // namespace

void FreshStart::Apply(Song* song, int32_t first) {
    // At 0 or before there is nothing to cut.
    if (first <= 0) return;
    for (auto& track : song->tracks) {
        std::vector<NoteEvent> kept;
        int64_t time = 0;          // of the event, from the song's start
        // Starting from first makes the first kept delta relative to the new start: with first
        // 1000, an event at 1200 gets delta 200.
        int64_t previous = first;  // time of the last event kept
        for (const NoteEvent& event : track->events) {
            time += event.delta;
            if (time < first) continue;  // begun (or released) before the start
            NoteEvent moved = event;
            moved.delta = int32_t(time - previous);
            previous = time;
            kept.push_back(moved);
        }
        track->events = std::move(kept);
        for (auto& automation : track->automations) {
            std::vector<AutomationPoint>& points = automation->points;
            if (points.empty()) continue;
            size_t next = 0;
            const float start = ValueAt(points, first, &next);
            // A point exactly at first is not copied, because next is past it; the start point
            // holds its value.
            std::vector<AutomationPoint> moved = {{0, start}};
            for (size_t p = next; p < points.size(); ++p) moved.push_back({points[p].time - first, points[p].value});
            points = std::move(moved);
        }
    }
}
