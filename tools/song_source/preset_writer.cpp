/*
 * Writes a song's devices as LV2 preset files in Turtle, plus a manifest that lists them. For each
 * parameter in the device type's table, Preset takes the stored normalised value, or the type's
 * default when the state block lacks it. Control then looks for a port value that ControlValue and
 * toParam turn back into exactly those bits. Where there is none, NearestControl's value is
 * written, and a finite stored value is also kept under kStored. Each problem is added to
 * *reports, naming the preset's label.
 */
#include "tools/song_source/preset_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "devices/state_block.h"
#include "engine/device_types.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"

namespace {

constexpr const char* kPrefixes =
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A bitwise comparison, so -0 and 0 differ and a NaN equals a NaN with the same bits, unlike with
// ==.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Plugin(int32_t typeCode) {
    // typeCode is used directly as an index into kDeviceTypes.
    return "<urn:song-player:" + std::string(kDeviceTypes[size_t(typeCode)].name) + ">";
}

// A float as hosts store a port's value: typed xsd:float (some read no
// other type), with the digits that give back its bits.
std::string FloatLiteral(float value) {
    char text[32];
    // %.9g gives nine significant digits, which is enough for any float to read back to the same
    // bits.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return std::string("\"").append(text).append("\"^^xsd:float");
}

}  // namespace

std::optional<float> PresetWriter::Control(const ParameterDescription& parameter, float stored) {
    if (!std::isfinite(stored)) return std::nullopt;
    const double unit = parameter.toUnit(stored);
    if (!std::isfinite(unit)) return std::nullopt;
    const float first = float(unit);
    // The nearest float first, then its neighbours: a value rounded to a
    // float on its way through the unit may come back from one step aside.
    for (int32_t step = 0; step <= 8; ++step) {
        for (const float direction : {INFINITY, -INFINITY}) {
            float candidate = first;
            for (int32_t i = 0; i < step; ++i) candidate = std::nextafter(candidate, direction);
            const float control = parameter.ControlValue(candidate);
            // control == control rejects a NaN control before the round trip is compared.
            if (control == control && SameBits(parameter.toParam(double(control)), stored)) return candidate;
            if (step == 0) break;
        }
    }
    return std::nullopt;
}

float PresetWriter::NearestControl(const ParameterDescription& parameter, float stored) {
    // Rounds through the unit to a control value and, when that is NaN, uses the parameter's
    // default instead.
    const float control = parameter.ControlValue(float(parameter.toUnit(stored)));
    return control == control ? control : parameter.ControlValue(float(parameter.Default()));
}

std::string PresetWriter::Preset(const SongModel::Device& device, const std::string& label,
                                 const std::string& recording, std::vector<std::string>* reports) {
    std::string text = kPrefixes;
    text += "<>\n    a pset:Preset ;\n    lv2:appliesTo " + Plugin(device.type) + " ;\n    rdfs:label " + Text(label);
    const std::span<const ParameterDescription> table = ParameterTable::For(device.type);
    const int32_t size = int32_t(device.state.size());
    // A size mismatch is only reported; ports the state block does not hold take the type's
    // defaults.
    if (!table.empty() && StateBlock::ValueCount(size) != int32_t(table.size())) {
        reports->push_back("preset \"" + label + "\": the device stores " +
                           std::to_string(std::max(StateBlock::ValueCount(size), 0)) + " values, its plugin has " +
                           std::to_string(table.size()) + " controls; those it lacks stay at their defaults");
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const float stored = StateBlock::Holds(size, int32_t(i)) ? StateBlock::Value(device.state.data(), int32_t(i))
                                                                 : ParameterTable::Defaults(device.type)[i];
        const std::optional<float> control = Control(table[i], stored);
        text += " ;\n    lv2:port [\n        lv2:symbol " + Text(std::string(table[i].name)) +
                " ;\n        pset:value " + FloatLiteral(control ? *control : NearestControl(table[i], stored));
        // A finite value that no control reaches keeps its exact bits under kStored; a non-finite
        // one gets only NearestControl's value.
        if (!control && std::isfinite(stored)) {
            reports->push_back(
                "preset \"" + label + "\": " + std::string(table[i].name) + " = " + NumberText::Float(stored) +
                " norm is no value its control gives exactly; the control gets the nearest, and songtool "
                "import takes the value kept beside it (unless a host saved the preset again)");
            text += " ;\n        <" + std::string(kStored) + "> " + FloatLiteral(stored);
        } else if (!control) {
            reports->push_back("preset \"" + label + "\": " + std::string(table[i].name) +
                               " holds a value that is no number; the control gets its default");
        }
        text += "\n    ]";
    }
    // The recording goes into the preset's state only when one was given.
    if (!recording.empty()) {
        text += " ;\n    state:state [\n        <urn:song-player:sampler#recording> <" + recording + ">\n    ]";
    }
    return text + " .\n";
}

// Each entry names its file twice, as the subject and through rdfs:seeAlso.
std::string PresetWriter::Manifest(const std::vector<Entry>& entries) {
    std::string text = kPrefixes;
    for (const Entry& entry : entries) {
        text += "<" + entry.file + ">\n    a pset:Preset ;\n    lv2:appliesTo " + Plugin(entry.typeCode) +
                " ;\n    rdfs:label " + Text(entry.label) + " ;\n    rdfs:seeAlso <" + entry.file + "> .\n\n";
    }
    return text;
}

// Quotes and backslashes get a backslash, and a newline becomes \n; for example, say "hi" becomes
// "say \"hi\"".
std::string PresetWriter::Text(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}
