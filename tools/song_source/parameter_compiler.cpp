/*
 * Compiles a device's settings into its stored parameter block, and single values into stored
 * floats. Parameters starts from the type's defaults, lets ValueCount resize them, resolves each
 * other setting to an index through ParameterIndex, parses it through Value, and appends every
 * value followed by the block size. Errors go to the shared CompileContext's Fail, whose result
 * the bool methods return, while warnings are added to its notes without failing.
 */
#include "tools/song_source/parameter_compiler.h"

#include <cmath>
#include <map>
#include <optional>
#include <span>

#include "devices/device_type.h"
#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "engine/device_types.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/parameter_value.h"
#include "tools/song_source/quoted.h"

// The common block: the parameter values, then the block size.
bool ParameterCompiler::Parameters(const SongSource::Device& device, std::vector<uint8_t>* block) {
    const std::span<const ParameterDescription> table = ParameterTable::For(device.type);
    // A copy of the defaults, since values below are overwritten and resized.
    std::vector<float> values = ParameterTable::Defaults(device.type);
    std::optional<int32_t> sizeField;
    std::map<std::string, int32_t> setOn;  // parameter name -> line, for duplicates
    // Runs before the loop so that every index is checked against the final count, whatever order
    // the settings come in.
    if (!ValueCount(device, &values)) return false;
    for (const SongSource::Setting& setting : device.settings) {
        if (setting.name == "values") continue;
        if (setting.name == "sizeField") {
            int64_t size = 0;
            // The range check keeps the cast below exact; the value replaces the size written
            // after the values.
            if (!NumberText::ParseInt(setting.value, &size) || size < INT32_MIN || size > INT32_MAX) {
                return context->Fail(setting.valuePlace,
                                     "expected a 32-bit whole number, found " + Quoted(setting.value));
            }
            sizeField = int32_t(size);
            continue;
        }
        std::string_view impliedUnit;  // of a second name such as op1Ratio
        const int32_t index = ParameterIndex(device, setting, values.size(), &impliedUnit);
        if (index < 0) return false;
        // Duplicates are keyed by index, so a name, its second name and pN reaching the same value
        // conflict too: if cutoff is index 3, a later p3 fails here, naming cutoff's line.
        const std::string key = std::to_string(index);
        if (const auto earlier = setOn.find(key); earlier != setOn.end()) {
            return context->Fail(setting.namePlace,
                                 setting.name + " is already set on line " + std::to_string(earlier->second));
        }
        setOn[key] = setting.namePlace.line;
        // entry is null when values = N has grown the block past the table; such indices take only
        // normalised values.
        const ParameterDescription* entry = size_t(index) < table.size() ? &table[size_t(index)] : nullptr;
        ParameterDescription named{};  // a second name speaks of itself in messages
        if (entry && !impliedUnit.empty()) {
            named = *entry;
            named.name = setting.name;
            entry = &named;
        }
        float value = 0.0f;
        // A unit written in the source wins over the one a second name implies.
        const std::string unit = setting.unit.empty() ? std::string(impliedUnit) : setting.unit;
        if (!Value(entry, setting.value, setting.valuePlace, unit, setting.unitPlace, &value)) return false;
        values[size_t(index)] = value;
    }
    block->clear();
    for (const float value : values) AppendField(*block, value);
    // Without sizeField, the size StateBlock::Size gives for the value count goes after the
    // values.
    AppendField(*block, sizeField.value_or(StateBlock::Size(int32_t(values.size()))));
    return true;
}

// "values = N" resizes *values first: it decides which parameters exist.
bool ParameterCompiler::ValueCount(const SongSource::Device& device, std::vector<float>* values) {
    for (const SongSource::Setting& setting : device.settings) {
        if (setting.name != "values") continue;
        int64_t count = 0;
        // A unit is refused too, so "values = 8 Hz" fails.
        if (!NumberText::ParseInt(setting.value, &count) || count < 0 || count > 100000 || !setting.unit.empty()) {
            return context->Fail(setting.valuePlace,
                                 "expected the number of stored values (a whole number 0..100000), "
                                 "found " +
                                     Quoted(setting.value));
        }
        // The block is held twice until the song plays: built, and in the song data.
        if (!context->Charge(2 * count * int64_t(sizeof(float)), setting.valuePlace)) return false;
        // For example, values = 1000 charges 8000 bytes. Growing fills new values with 0, not
        // defaults, and shrinking drops trailing ones; a later values setting resizes again.
        values->resize(size_t(count), 0.0f);
    }
    return true;
}

// The index of the stored value a setting names (its name, a second
// name with *impliedUnit, or pN), below valueCount; -1 after saying why.
int32_t ParameterCompiler::ParameterIndex(const SongSource::Device& device, const SongSource::Setting& setting,
                                          size_t valueCount, std::string_view* impliedUnit) {
    // Lookup order is the exact name, then a second name, then pN, so a table name always wins
    // over pN.
    int32_t index = ParameterTable::Find(device.type, setting.name);
    if (index < 0) index = ParameterTable::FindAlias(device.type, setting.name, impliedUnit);
    // p12 names index 12; p+12 and p-1 are refused although ParseInt reads them, so only plain
    // digits count, and a bare "p" is left to fail as unknown.
    if (index < 0 && setting.name.size() > 1 && setting.name[0] == 'p') {
        int64_t number = 0;
        if (NumberText::ParseInt(std::string_view(setting.name).substr(1), &number) && number >= 0 && number < 100000 &&
            setting.name[1] != '+' && setting.name[1] != '-') {
            index = int32_t(number);
        }
    }
    if (index < 0) {
        // UnknownParameter has already failed through the context; -1 carries that up.
        UnknownParameter(device, setting.name, setting.namePlace);
        return -1;
    }
    // An index can be in the table yet dropped by a smaller values count.
    if (size_t(index) >= valueCount) {
        context->Fail(setting.namePlace, "this " + std::string(kDeviceTypes[size_t(device.type)].name) + " stores " +
                                             std::to_string(valueCount) +
                                             " values (values = " + std::to_string(valueCount) + "), so " +
                                             setting.name + " (index " + std::to_string(index) + ") is not among them");
        return -1;
    }
    return index;
}

bool ParameterCompiler::UnknownParameter(const SongSource::Device& device, const std::string& name,
                                         SongSource::Place place) {
    const std::string type(kDeviceTypes[size_t(device.type)].name);
    std::string message = "unknown parameter " + Quoted(name) + " for " + type;
    // An empty suggestion means no name is close, so the message points to the format docs
    // instead.
    const std::string suggestion = ParameterTable::Suggest(device.type, name);
    if (!suggestion.empty())
        message += "; did you mean " + Quoted(suggestion) + "?";
    else
        message += " (docs/song-format.md lists its parameters)";
    return context->Fail(place, message);
}

bool ParameterCompiler::Value(const ParameterDescription* entry, const std::string& text, SongSource::Place textPlace,
                              const std::string& unit, SongSource::Place unitPlace, float* value) {
    const ParameterValue::Parsed parsed = ParameterValue::Parse(entry, text, unit);
    // unitAtFault moves the message to the unit's place, as for a wrong unit after a valid number.
    if (!parsed.ok) return context->Fail(parsed.unitAtFault ? unitPlace : textPlace, parsed.message);
    *value = parsed.value;
    // A whole-number setting (voices, steps, a choice) given normalised
    // past 0..1 reaches a count its range does not hold.
    if (entry && entry->whole && unit == "norm" && std::isfinite(parsed.value) &&
        (parsed.value < 0.0f || parsed.value > 1.0f)) {
        // Only a warning: the value is kept, and the note shows the count the stored value
        // converts to, its range, and the unit form to write instead.
        const double reached = entry->toUnit(parsed.value);
        std::string gives = NumberText::Digits(reached, 7);
        if (!entry->unit.empty()) gives.append(" ").append(entry->unit);
        context->notes.push_back({textPlace.line, textPlace.column,
                                  "warning: " + std::string(entry->name) + " = " + text +
                                      " norm lies outside 0..1: it gives " + gives + ", outside the range " +
                                      NumberText::Digits(entry->Lowest(), 7) + ".." +
                                      NumberText::Digits(entry->Highest(), 7) +
                                      (entry->unit.empty() ? std::string() : std::string(" ").append(entry->unit)) +
                                      " (write the value in its unit, such as \"" + std::string(entry->name) + " = " +
                                      NumberText::Digits(entry->Highest(), 7) + "\")"});
    }
    return true;
}
