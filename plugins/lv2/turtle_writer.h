#pragma once

#include <cstdint>
#include <string>

#include "devices/parameter_description.h"
#include "plugins/lv2/plugin_layout.h"

// Writes the bundle's RDF descriptions in Turtle from the devices' own
// parameter descriptions: a parameter added to a device appears in its
// plugin with its name, range, default, unit and kind, with no second edit.
class TurtleWriter {
public:
    // manifest.ttl: every plugin, the shared object that holds them
    // (binary, a file name in the bundle) and the file describing each.
    static std::string Manifest(const std::string& binary);
    // <type>.ttl: one plugin, its ports and, for the sampler, its state.
    static std::string Plugin(int32_t typeCode);

private:
    static std::string FixedPort(const PluginLayout::FixedPort& port, int32_t index);
    static std::string ControlPort(const ParameterDescription& parameter, int32_t index);
    // The port's kind (integer, enumeration, toggled) and its named values.
    static std::string Properties(const ParameterDescription& parameter);
    static std::string Unit(std::string_view unit, bool whole);
    // A port value as Turtle writes a number; read back, it is the same float.
    static std::string Number(float value);
    static std::string Text(std::string_view text);  // a quoted string literal
};
