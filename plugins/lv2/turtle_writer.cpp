/*
 * Writes the bundle's Turtle text. Manifest names every plugin with the binary and its own file.
 * Plugin describes one type from its PluginLayout, the same layout DevicePlugin holds, writing the
 * ports in index order through FixedPort and ControlPort. Properties, Unit, Number and Text format
 * the pieces.
 */
#include "plugins/lv2/turtle_writer.h"

#include <array>
#include <cstdio>

#include "devices/device_type.h"
#include "plugins/lv2/device_plugin.h"

namespace {

// Every file starts with the same prefixes, so each file can be read on its own.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// The class hosts file each plugin under, by type code.
constexpr std::array<const char*, kDeviceTypeCount> kClasses{
    "lv2:InstrumentPlugin", "lv2:InstrumentPlugin", "lv2:InstrumentPlugin", "lv2:DistortionPlugin", "lv2:EQPlugin",
    "lv2:DistortionPlugin", "lv2:DelayPlugin",      "lv2:CompressorPlugin", "lv2:ReverbPlugin",
};

// Angle brackets turn the plugin's URI into a Turtle IRI reference.
std::string Uri(int32_t typeCode) {
    std::string uri = "<";
    return uri.append(PluginLayout::Uri(typeCode)).append(">");
}

}  // namespace

std::string TurtleWriter::Manifest(const std::string& binary) {
    std::string text = kPrefixes;
    for (int32_t t = 0; t < kDeviceTypeCount; ++t) {
        const PluginLayout layout(t);
        // The binary is written exactly as given. The seeAlso file is the name make_turtle writes,
        // TypeName plus ".ttl", relative to the manifest.
        text += Uri(t) + "\n    a lv2:Plugin ;\n    lv2:binary <" + binary + "> ;\n    rdfs:seeAlso <" +
                std::string(layout.TypeName()) + ".ttl> .\n\n";
    }
    return text;
}

std::string TurtleWriter::Plugin(int32_t typeCode) {
    const PluginLayout layout(typeCode);
    const bool sampler = typeCode == int32_t(DeviceType::GsmSampler);
    std::string text = kPrefixes;
    if (sampler) {
        // The recording is declared as a parameter with range atom:Path, the atom type a patch:Set
        // of it carries.
        text += std::string("<") + DevicePlugin::kRecordingUri +
                ">\n    a lv2:Parameter ;\n    rdfs:label \"Recording\" ;\n    rdfs:comment \"a WAV file the song "
                "tools take (16-bit PCM, GSM 6.10, or any form songtool build imports)\" ;\n    rdfs:range "
                "atom:Path .\n\n";
    }
    text += Uri(typeCode) + "\n    a lv2:Plugin , " + kClasses[size_t(typeCode)] + " ;\n    doap:name " +
            Text(layout.PluginName()) + " ;\n    lv2:minorVersion 0 ;\n    lv2:microVersion 1 ;\n";
    // Instruments need URIDs for their MIDI events; effects run in any host.
    text += layout.IsInstrument()
                ? "    lv2:requiredFeature urid:map ;\n    lv2:optionalFeature lv2:hardRTCapable , log:log ;\n"
                : "    lv2:optionalFeature lv2:hardRTCapable , log:log , urid:map ;\n";
    // The recording is also a parameter a host sets by message (hosts show
    // a file chooser for it), loaded on the host's worker thread.
    if (sampler) {
        // work:schedule is only optional: without a worker the plugin still runs and passes the
        // recording's message over.
        text += std::string(
                    "    lv2:optionalFeature work:schedule ;\n    lv2:extensionData state:interface , "
                    "work:interface ;\n    patch:writable <") +
                DevicePlugin::kRecordingUri + "> ;\n";
    }
    text += "    lv2:port";
    const auto fixed = layout.FixedPorts();
    // The first port is preceded by a space and the rest by a comma. Indices follow the layout's
    // order.
    for (size_t i = 0; i < fixed.size(); ++i) text += (i ? " , " : " ") + FixedPort(fixed[i], int32_t(i));
    const auto parameters = layout.Parameters();
    for (size_t i = 0; i < parameters.size(); ++i) {
        // Control ports follow the fixed ports: the compressor's six fixed ports put its first
        // parameter at index 6.
        text += " , " + ControlPort(parameters[i], layout.FirstParameterPort() + int32_t(i));
    }
    return text + " .\n";
}

std::string TurtleWriter::FixedPort(const PluginLayout::FixedPort& port, int32_t index) {
    std::string text = "[\n        a ";
    switch (port.kind) {
        case PluginLayout::Kind::Midi:
            // The MIDI port also declares patch:Message, because the recording's patch:Set arrives
            // on this port.
            text +=
                "lv2:InputPort , atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n        atom:supports "
                "midi:MidiEvent , patch:Message ;\n        lv2:designation lv2:control";
            break;
        case PluginLayout::Kind::AudioIn:
            text += "lv2:InputPort , lv2:AudioPort";
            // Only track channels 2 and 3 are side-chain inputs, and those belong only to the
            // compressor's ports 4 and 5.
            if (port.channel >= 2) text += " ;\n        lv2:portProperty lv2:isSideChain";
            break;
        case PluginLayout::Kind::AudioOut: text += "lv2:OutputPort , lv2:AudioPort"; break;
        case PluginLayout::Kind::Time:
            text +=
                "lv2:InputPort , atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n        atom:supports "
                "time:Position ;\n        lv2:portProperty lv2:connectionOptional";
            break;
    }
    return text + " ;\n        lv2:index " + std::to_string(index) + " ;\n        lv2:symbol " + Text(port.symbol) +
           " ;\n        lv2:name " + Text(port.name) + "\n    ]";
}

std::string TurtleWriter::ControlPort(const ParameterDescription& parameter, int32_t index) {
    // The parameter's name serves as both symbol and label. Default, minimum and maximum all go
    // through Number as floats.
    std::string text = "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " + std::to_string(index) +
                       " ;\n        lv2:symbol " + Text(parameter.name) + " ;\n        lv2:name " +
                       Text(parameter.name) + " ;\n        rdfs:comment " + Text(parameter.meaning) +
                       " ;\n        lv2:default " + Number(PluginLayout::PortDefault(parameter)) +
                       " ;\n        lv2:minimum " + Number(float(parameter.Lowest())) + " ;\n        lv2:maximum " +
                       Number(float(parameter.Highest()));
    // A parameter with no unit gets no units:unit line at all.
    if (!parameter.unit.empty()) text += " ;\n        units:unit " + Unit(parameter.unit, parameter.whole);
    return text + Properties(parameter) + "\n    ]";
}

std::string TurtleWriter::Properties(const ParameterDescription& parameter) {
    // Only whole parameters get port properties. Others stay continuous controls.
    if (!parameter.whole) return "";
    const auto choices = parameter.choices;
    // Exactly the choices "off" then "on" make a toggle. Any other pair becomes an enumeration.
    if (choices.size() == 2 && choices[0] == "off" && choices[1] == "on") {
        return " ;\n        lv2:portProperty lv2:integer , lv2:toggled";
    }
    // A whole parameter without choices is a plain integer.
    if (choices.empty()) return " ;\n        lv2:portProperty lv2:integer";
    std::string text = " ;\n        lv2:portProperty lv2:integer , lv2:enumeration ;\n        lv2:scalePoint";
    for (size_t i = 0; i < choices.size(); ++i) {
        // Scale points are numbered by position: choices "sine", "square", "saw" get values 0, 1
        // and 2.
        text += std::string(i ? " , " : " ") + "[ rdfs:label " + Text(choices[i]) + " ; rdf:value " +
                std::to_string(i) + " ]";
    }
    return text;
}

std::string TurtleWriter::Unit(std::string_view unit, bool whole) {
    // Four units map to the LV2 units vocabulary. Any other unit gets an inline unit node whose
    // render format is "%d " for whole parameters and "%f " otherwise, so a whole unit "x" renders
    // as "%d x".
    if (unit == "ms") return "units:ms";
    if (unit == "Hz") return "units:hz";
    if (unit == "dB") return "units:db";
    if (unit == "st") return "units:semitone12TET";
    const std::string symbol(unit);
    return "[\n            a units:Unit ;\n            rdfs:label " + Text(unit) + " ;\n            units:symbol " +
           Text(unit) + " ;\n            units:render \"" + (whole ? "%d " : "%f ") + symbol + "\"\n        ]";
}

std::string TurtleWriter::Number(float value) {
    char text[32];
    // Nine significant digits are enough to bring a float back exactly: 0.1f is written as
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    std::string number = text;
    // A bare integer is an xsd:integer in Turtle, which hosts read as well;
    // an exponent needs a mantissa with a point to stay a double.
    if (number.find('e') != std::string::npos && number.find('.') == std::string::npos) {
        // A float of 1e10 prints as "1e+10" and becomes "1.0e+10".
        number.insert(number.find('e'), ".0");
    }
    return number;
}

std::string TurtleWriter::Text(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Only quotes and backslashes are escaped: a "b becomes "a \"b" with its outer quotes.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
