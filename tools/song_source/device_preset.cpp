/*
 * Reads LV2 presets back as song-source devices. ReadFolder loads every .ttl file under a folder,
 * in sorted path order, into one TurtleGraph. FromGraph then takes each preset whose appliesTo URI
 * names a known device type, with its label, port values and recording. Source writes one preset
 * as a device block, listing only parameters whose values differ from the defaults. Ports are
 * matched by symbol to the parameter table, and a value kept beside its control
 * (PresetWriter::kStored) wins while the control still matches it.
 */
#include "tools/song_source/device_preset.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "devices/device_type.h"
#include "devices/state_block.h"
#include "engine/device_types.h"
#include "tools/song_source/input_file.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/parameter_table.h"
#include "tools/song_source/parameter_value.h"
#include "tools/song_source/preset_writer.h"

namespace {

constexpr const char* kType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr const char* kPreset = "http://lv2plug.in/ns/ext/presets#Preset";
constexpr const char* kAppliesTo = "http://lv2plug.in/ns/lv2core#appliesTo";
constexpr const char* kLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* kPort = "http://lv2plug.in/ns/lv2core#port";
constexpr const char* kSymbol = "http://lv2plug.in/ns/lv2core#symbol";
constexpr const char* kValue = "http://lv2plug.in/ns/ext/presets#value";
constexpr const char* kState = "http://lv2plug.in/ns/ext/state#state";
constexpr const char* kRecording = "urn:song-player:sampler#recording";
constexpr std::string_view kPluginPrefix = "urn:song-player:";

// The device type a plugin URI names, or -1.
int32_t TypeOf(const std::string& uri) {
    // rfind at position 0 is a prefix test.
    if (uri.rfind(kPluginPrefix, 0) != 0) return -1;
    const std::string_view name = std::string_view(uri).substr(kPluginPrefix.size());
    for (int32_t t = 0; t < kDeviceTypeCount; ++t) {
        if (kDeviceTypes[size_t(t)].name == name) return t;
    }
    return -1;
}

// The name of the file a URI points at, less its extension.
std::string Stem(const std::string& uri) {
    const std::string path = TurtleGraph::FilePath(uri);
    // A URI that is not a file URI is used as the path itself; a preset at ".../lead.ttl" gives
    // "lead".
    return std::filesystem::path(path.empty() ? uri : path).stem().string();
}

// The recording a state names: a file URI, or a path (relative to the
// preset's own file).
std::string RecordingOf(const TurtleGraph& graph, const TurtleGraph::Node& preset) {
    // The first state that names a recording decides; a preset with none gives "".
    for (const TurtleGraph::Node& state : graph.Objects(preset, kState)) {
        const TurtleGraph::Node* value = graph.Object(state, kRecording);
        if (!value) continue;
        if (value->kind == TurtleGraph::Node::Kind::Uri) return TurtleGraph::FilePath(value->text);
        const std::filesystem::path path = value->text;
        const std::string file = TurtleGraph::FilePath(preset.text);
        // A relative path is joined to the folder of the preset's own file, when that file is
        // known.
        return path.is_absolute() || file.empty() ? path.string()
                                                  : (std::filesystem::path(file).parent_path() / path).string();
    }
    return "";
}

// A literal's number as a host reads it: a float, rounded once from its text.
bool ReadFloat(const TurtleGraph::Node* node, float* value) {
    if (!node || node->kind != TurtleGraph::Node::Kind::Literal) return false;
    // Text that ParseFloat refuses but ParseDouble accepts is narrowed from double.
    if (NumberText::ParseFloat(node->text, value)) return true;
    double wide = 0.0;
    if (!NumberText::ParseDouble(node->text, &wide)) return false;
    *value = float(wide);
    return true;
}

void ReadPorts(const TurtleGraph& graph, const TurtleGraph::Node& preset, DevicePreset* read) {
    for (const TurtleGraph::Node& port : graph.Objects(preset, kPort)) {
        const TurtleGraph::Node* symbol = graph.Object(port, kSymbol);
        DevicePreset::Port value;
        // Ports without a symbol or a numeric value are skipped.
        if (!symbol || !ReadFloat(graph.Object(port, kValue), &value.value)) continue;
        value.symbol = symbol->text;
        float stored = 0.0f;
        // The stored value is optional; a port without one keeps it empty.
        if (ReadFloat(graph.Object(port, PresetWriter::kStored), &stored)) value.stored = stored;
        read->ports.push_back(value);
    }
}

}  // namespace

std::vector<DevicePreset> DevicePreset::FromGraph(const TurtleGraph& graph) {
    std::vector<DevicePreset> presets;
    for (const TurtleGraph::Node& subject : graph.Subjects(kType, kPreset)) {
        const TurtleGraph::Node* applies = graph.Object(subject, kAppliesTo);
        const int32_t type = applies ? TypeOf(applies->text) : -1;
        // A preset subject met twice is taken only once.
        const bool seen =
            std::any_of(presets.begin(), presets.end(), [&](const DevicePreset& p) { return p.where == subject.text; });
        // Presets for other plugins, or with no appliesTo, are passed over.
        if (type < 0 || seen) continue;
        DevicePreset preset;
        preset.where = subject.text;
        preset.typeCode = type;
        const TurtleGraph::Node* label = graph.Object(subject, kLabel);
        preset.label = label ? label->text : Stem(subject.text);
        ReadPorts(graph, subject, &preset);
        preset.recording = RecordingOf(graph, subject);
        presets.push_back(std::move(preset));
    }
    return presets;
}

bool DevicePreset::ReadFolder(const std::string& folder, std::vector<DevicePreset>* presets,
                              std::vector<std::string>* reports, std::string* error) {
    std::error_code fault;
    std::vector<std::filesystem::path> files;
    // Errors land in the error_code instead of being thrown, and one met partway through the walk
    // fails the whole read.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, fault);
         !fault && it != std::filesystem::recursive_directory_iterator(); it.increment(fault)) {
        if (it->path().extension() == ".ttl" && it->is_regular_file()) files.push_back(it->path());
    }
    if (fault) {
        *error = folder + ": " + fault.message();
        return false;
    }
    // Sorting fixes the load order, which the directory walk does not give.
    std::sort(files.begin(), files.end());
    TurtleGraph graph;
    for (const std::filesystem::path& file : files) {
        std::vector<uint8_t> bytes;
        std::string reason;
        if (InputFile::Read(file.string(), &bytes, &reason) != InputFile::Result::Read) {
            reports->push_back(file.string() + ": " + reason + "; passed over");
            continue;
        }
        // The text stops at the first zero byte.
        const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0)));
        // A file that cannot be read or parsed is reported and skipped, and the rest still load.
        if (!graph.Add(std::filesystem::absolute(file).string(), text, &reason)) {
            reports->push_back(file.string() + ": " + reason + "; passed over");
        }
    }
    *presets = FromGraph(graph);
    return true;
}

std::string DevicePreset::Source(const std::string& sourceFolder, std::vector<std::string>* reports) const {
    const std::string type(kDeviceTypes[size_t(typeCode)].name);
    std::string text = "  device " + type + "  # preset \"" + label + "\"\n";
    const std::span<const ParameterDescription> table = ParameterTable::For(typeCode);
    // Starts from the defaults, so parameters no port names keep them.
    std::vector<float> values = ParameterTable::Defaults(typeCode);
    for (const Port& port : ports) {
        const int32_t index = ParameterTable::Find(typeCode, port.symbol);
        const float control = index < 0 ? port.value : table[size_t(index)].ControlValue(port.value);
        // control != control holds only for NaN. Unknown symbols and NaN controls are reported and
        // left out.
        if (index < 0 || control != control) {
            reports->push_back("preset \"" + label + "\": " + type + " has no parameter \"" + port.symbol +
                               "\" (or its value is not a number); left out");
            continue;
        }
        const ParameterDescription& parameter = table[size_t(index)];
        // A value kept beside its control counts while the control is where
        // it was written.
        const bool kept =
            port.stored && control == parameter.ControlValue(PresetWriter::NearestControl(parameter, *port.stored));
        // Otherwise the control value is turned back into a parameter through toParam, so the
        // source holds what the control shows.
        values[size_t(index)] = kept ? *port.stored : parameter.toParam(double(control));
    }
    const std::vector<float>& defaults = ParameterTable::Defaults(typeCode);
    for (size_t i = 0; i < table.size(); ++i) {
        // Compared bit for bit: a -0.0 against a 0.0 default is written, while any value with the
        // default's exact bits is left out.
        if (std::memcmp(&values[i], &defaults[i], sizeof(float)) == 0) continue;
        text += "    " + std::string(table[i].name) + " = " + ParameterValue::Format(&table[i], values[i]) + "\n";
    }
    if (recording.empty()) return text;
    std::error_code fault;
    std::string path =
        std::filesystem::path(recording).lexically_relative(std::filesystem::absolute(sourceFolder, fault)).string();
    if (path.empty() || fault) path = recording;
    // A double quote or line break cannot appear inside the quoted sample path of a source.
    if (path.find_first_of("\"\n\r") != std::string::npos) {
        reports->push_back("preset \"" + label + "\": a source cannot name the recording " + recording +
                           " (a double quote or a line break in its path); left out");
        return text;
    }
    return text + "    sample = \"" + path + "\"\n";
}
