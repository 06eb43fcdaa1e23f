#include "tools/song_source/automation_compiler.h"

#include <cmath>

#include "dsp/sine.h"
#include "engine/create_device.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/quoted.h"

namespace {

// What an automation point costs to build and to play: its value written,
// the warnings' time and place, its 8 bytes in the song data and the
// player's copy.
constexpr int64_t kPointBytes =
    2 * int64_t(sizeof(AutomationPoint)) + int64_t(sizeof(int64_t)) + int64_t(sizeof(SongSource::Place)) + 8;

}  // namespace

bool AutomationCompiler::Automation(size_t index, const SongSource::Automation& automation,
                                    SongModel::Automation* record) {
    const SongSource::Track& track = context->song.tracks[index];
    const int32_t found = AutomatedDevice(track, automation);
    if (found < 0) return false;
    const SongSource::Device& device = track.devices[size_t(found)];
    const int32_t count = int32_t(DeviceParameters(device.type).size());
    int32_t parameter = ParameterTable::Find(device.type, automation.parameter);
    std::string_view impliedUnit;  // of a second name such as op1Ratio
    if (parameter < 0) parameter = ParameterTable::FindAlias(device.type, automation.parameter, &impliedUnit);
    if (parameter < 0) {
        if (count == 0) return context->Fail(automation.parameterPlace, "a sampler has no parameters to automate");
        return parameters->UnknownParameter(device, automation.parameter, automation.parameterPlace);
    }
    if (automation.points.empty() && !automation.hasLfo) {
        return context->Fail(automation.devicePlace,
                             "expected points under this automate line, one a line: a position and "
                             "a value, such as \"5:1 800 Hz\"");
    }
    record->device = found;
    record->parameter = parameter;
    const ParameterDescription* entry = &ParameterTable::For(device.type)[size_t(parameter)];
    ParameterDescription named{};  // a second name speaks of itself in messages
    if (!impliedUnit.empty()) {
        named = *entry;
        named.name = automation.parameter;
        entry = &named;
    }
    if (automation.hasLfo) return Lfo(index, automation.lfo, entry, impliedUnit, record);
    return Points(index, automation, entry, impliedUnit, record);
}

// The index of the one device of track that automation names; -1 after
// saying why (none, or more than one, has that name).
int32_t AutomationCompiler::AutomatedDevice(const SongSource::Track& track, const SongSource::Automation& automation) {
    int32_t found = -1;
    int32_t matches = 0;
    for (size_t d = 0; d < track.devices.size(); ++d) {
        if (track.devices[d].name != automation.device) continue;
        if (matches++ == 0) found = int32_t(d);
    }
    if (matches == 0) {
        std::string names;
        for (const SongSource::Device& device : track.devices) names += (names.empty() ? "" : ", ") + device.name;
        context->Fail(automation.devicePlace, "no device named " + Quoted(automation.device) + " in track " +
                                                  Quoted(track.name) +
                                                  (names.empty() ? " (it has none)" : " (it has " + names + ")"));
        return -1;
    }
    if (matches > 1) {
        context->Fail(automation.devicePlace, std::to_string(matches) + " devices of this track are called " +
                                                  Quoted(automation.device) +
                                                  "; name them (device TYPE NAME) and "
                                                  "automate one by its name");
        return -1;
    }
    return found;
}

// An automation's points, in time order, each value in entry's terms.
bool AutomationCompiler::Points(size_t index, const SongSource::Automation& automation,
                                const ParameterDescription* entry, std::string_view impliedUnit,
                                SongModel::Automation* record) {
    int64_t previous = 0;
    for (const SongSource::Point& point : automation.points) {
        int64_t time = 0;
        if (!context->Samples(point.at, &time) || !context->Charge(kPointBytes, point.at.place)) return false;
        if (time < previous) {
            return context->Fail(point.at.place, "this point comes before the one above it; points go in time order");
        }
        previous = time;
        context->facts[index].pointTimes.push_back(time);
        context->facts[index].pointPlaces.push_back(point.at.place);
        float value = 0.0f;
        const std::string unit = point.unit.empty() ? std::string(impliedUnit) : point.unit;
        if (!parameters->Value(entry, point.value, point.valuePlace, unit, point.unitPlace, &value)) return false;
        record->points.push_back({int32_t(time), value});
    }
    return true;
}

// An lfo's points: the wave between the stored values of its low and
// high, from its start to its end, one cycle every note value. Sine
// takes kSinePoints points a cycle (straight lines between them), the
// other shapes their corners: two points at one time make a jump.
bool AutomationCompiler::Lfo(size_t index, const SongSource::Lfo& lfo, const ParameterDescription* entry,
                             std::string_view impliedUnit, SongModel::Automation* record) {
    float low = 0.0f;
    float high = 0.0f;
    for (auto [point, value] : {std::pair{&lfo.low, &low}, std::pair{&lfo.high, &high}}) {
        const std::string unit = point->unit.empty() ? std::string(impliedUnit) : point->unit;
        if (!parameters->Value(entry, point->value, point->valuePlace, unit, point->unitPlace, value)) return false;
    }
    int64_t from = 0;
    int64_t to = context->songSamples;
    if (lfo.hasFrom && !context->Samples(lfo.from, &from)) return false;
    if (lfo.hasTo && !context->Samples(lfo.to, &to)) return false;
    if (to <= from) return context->Fail(lfo.place, "the lfo ends before it starts: give it \"to\" a later position");
    const double cycle = double(lfo.cycle.numerator) / double(lfo.cycle.denominator) * 60.0 / context->song.tempo *
                         context->song.sampleRate;  // samples
    const std::vector<std::pair<double, double>> corners = LfoCorners(lfo.shape);
    const double cycles = double(to - from) / cycle;
    if (cycles * double(corners.size()) > double(kMaxLfoPoints)) {
        return context->Fail(lfo.place, "this lfo would take more than " + std::to_string(kMaxLfoPoints) +
                                            " points: give it a slower rate or a shorter stretch (from, to)");
    }
    // Charged before they are built, as Points() charges each point: the
    // corners of every cycle begun, and the cut at the end.
    const double points = std::ceil(cycles) * double(corners.size()) + 1.0;
    if (!context->Charge(int64_t(points) * kPointBytes, lfo.place)) return false;
    auto stored = [&](double y) { return float((1.0 - y) * double(low) + y * double(high)); };
    auto add = [&](int64_t time, float value) {
        record->points.push_back({int32_t(time), value});
        context->facts[index].pointTimes.push_back(time);
        context->facts[index].pointPlaces.push_back(lfo.place);
    };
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
                add(to, stored(time == to ? corners[k].second : wave(phase - std::floor(phase))));
                return true;
            }
            add(time, stored(corners[k].second));
        }
    }
}

// The corners of one cycle of a shape: (phase, where between low and
// high).
std::vector<std::pair<double, double>> AutomationCompiler::LfoCorners(const std::string& shape) {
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
