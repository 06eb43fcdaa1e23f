/*
 * Turns one automate block of a song source into a SongModel::Automation. Automation finds the
 * single named device and its parameter, by main name or second name, then passes the work to
 * Points for listed points or to Lfo for a generated wave. Each point's sample time and source
 * place are also appended to context->facts for the track. Every point is charged kPointBytes
 * through context->Charge, which can refuse it. Any failure is reported through context->Fail and
 * ends with a false return.
 */
#include "tools/song_source/automation_compiler.h"

#include <cmath>

#include "engine/create_device.h"
#include "tools/song_source/lfo_wave.h"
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
    // A negative result has already been reported by AutomatedDevice.
    const int32_t found = AutomatedDevice(track, automation);
    if (found < 0) return false;
    const SongSource::Device& device = track.devices[size_t(found)];
    const int32_t count = int32_t(DeviceParameters(device.type).size());
    int32_t parameter = ParameterTable::Find(device.type, automation.parameter);
    std::string_view impliedUnit;  // of a second name such as op1Ratio
    // A second name can imply a unit, which is used below for points written without one.
    if (parameter < 0) parameter = ParameterTable::FindAlias(device.type, automation.parameter, &impliedUnit);
    if (parameter < 0) {
        // A device type with no parameters gets its own message instead of a list of known names.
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
    // The copy is renamed so that messages use the name written in the source. entry may point at
    // this local, which stays valid because Lfo and Points finish before this call returns.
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
        // Only the first match's index is kept; later matches are just counted, which triggers the
        // failure below.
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
    // Starting at 0 rejects a first point before the song's start with the same message. Equal
    // times pass, because only a decrease is refused.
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
        // The time is stored narrowed to 32 bits.
        record->points.push_back({int32_t(time), value});
    }
    return true;
}

// An lfo's points (LfoWave).
bool AutomationCompiler::Lfo(size_t index, const SongSource::Lfo& lfo, const ParameterDescription* entry,
                             std::string_view impliedUnit, SongModel::Automation* record) {
    float low = 0.0f;
    float high = 0.0f;
    // low and high are converted the same way; each pair links a source value to the float it
    // fills.
    for (auto [point, value] : {std::pair{&lfo.low, &low}, std::pair{&lfo.high, &high}}) {
        const std::string unit = point->unit.empty() ? std::string(impliedUnit) : point->unit;
        if (!parameters->Value(entry, point->value, point->valuePlace, unit, point->unitPlace, value)) return false;
    }
    int64_t from = 0;
    // By default the lfo covers the whole song; "from" and "to" narrow it.
    int64_t to = context->songSamples;
    if (lfo.hasFrom && !context->Samples(lfo.from, &from)) return false;
    if (lfo.hasTo && !context->Samples(lfo.to, &to)) return false;
    // A zero-length stretch is refused too.
    if (to <= from) return context->Fail(lfo.place, "the lfo ends before it starts: give it \"to\" a later position");
    const double cycle = LfoWave::CycleSamples(lfo.cycle, context->song.tempo, context->song.sampleRate);
    const std::vector<std::pair<double, double>> corners = LfoWave::Corners(lfo.shape);
    // For example, from 0 to 48,000 samples with a cycle of 12,000 gives 4 cycles; a shape with 4
    // corners then needs about 16 points, which is compared with kMaxLfoPoints.
    const double cycles = double(to - from) / cycle;
    if (cycles * double(corners.size()) > double(kMaxLfoPoints)) {
        return context->Fail(lfo.place, "this lfo would take more than " + std::to_string(kMaxLfoPoints) +
                                            " points: give it a slower rate or a shorter stretch (from, to)");
    }
    // Charged before they are built, as Points() charges each point.
    if (!context->Charge(int64_t(LfoWave::PointCount(corners.size(), cycles)) * kPointBytes, lfo.place)) return false;
    for (const AutomationPoint& point : LfoWave::Points(corners, from, to, cycle, low, high)) {
        record->points.push_back(point);
        context->facts[index].pointTimes.push_back(point.time);
        // Every generated point points back to the lfo line, since no point of its own appears in
        // the source.
        context->facts[index].pointPlaces.push_back(lfo.place);
    }
    return true;
}
