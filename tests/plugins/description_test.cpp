// What a host reads from the generated Turtle files (through lilv) is what
// each device says of its parameters: every parameter a port, with its
// name, range, default, unit and kind, so that a parameter added to a
// device appears in its plugin.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "engine/create_device.h"
#include "engine/device_types.h"
#include "tests/plugins/lilv_host.h"

namespace {

// Runs once for each device type index and holds the lilv host together with the plugin under
// test. Each test must set `plugin` before calling a helper, because every helper queries that
// plugin.
class Description : public ::testing::TestWithParam<int32_t> {
protected:
    // Builds a URI node for the property, asks lilv about it, then frees the node, so nothing
    // leaks across repeated calls.
    bool Is(const LilvPort* port, const char* property) {
        LilvNode* node = lilv_new_uri(host.world, property);
        const bool has = lilv_port_has_property(plugin, port, node);
        lilv_node_free(node);
        return has;
    }
    bool IsA(const LilvPort* port, const char* type) {
        LilvNode* node = lilv_new_uri(host.world, type);
        const bool is = lilv_port_is_a(plugin, port, node);
        lilv_node_free(node);
        return is;
    }
    // Gives an empty string when the port has no unit or more than one. A unit that is not a URI
    // gives the placeholder text, which is the same text the test expects for unit strings its map
    // does not know.
    std::string Unit(const LilvPort* port) {
        LilvNode* predicate = lilv_new_uri(host.world, LV2_UNITS__unit);
        LilvNodes* units = lilv_port_get_value(plugin, port, predicate);
        std::string unit;
        if (units && lilv_nodes_size(units) == 1) {
            const LilvNode* node = lilv_nodes_get_first(units);
            unit = lilv_node_is_uri(node) ? lilv_node_as_uri(node) : "(a unit of its own)";
        }
        lilv_nodes_free(units);
        lilv_node_free(predicate);
        return unit;
    }
    // Keys each label by its value cut to an integer, so two points with the same whole value
    // would keep only the last label.
    std::map<int32_t, std::string> ScalePoints(const LilvPort* port) {
        std::map<int32_t, std::string> named;
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        LILV_FOREACH(scale_points, i, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            named[int32_t(lilv_node_as_float(lilv_scale_point_get_value(point)))] =
                lilv_node_as_string(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
        return named;
    }

    // `plugin` starts null and is set by each test from `host`.
    test::LilvHost host;
    const LilvPlugin* plugin = nullptr;
};

TEST_P(Description, EveryParameterIsAPortAsTheDeviceDescribesIt) {
    const int32_t type = GetParam();
    const std::string name(kDeviceTypes[size_t(type)].name);
    plugin = host.Plugin("urn:song-player:" + name);
    ASSERT_NE(plugin, nullptr) << name;
    const auto parameters = DeviceParameters(type);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    const bool instrument = kDeviceTypes[size_t(type)].isInstrument;
    // Ports that come before the parameters: an instrument has midi_in, out_l and out_r (3); a
    // plain effect has in_l, in_r, out_l and out_r (4); the delay adds time_in (5); the compressor
    // adds side_l and side_r (6).
    const uint32_t fixed = instrument ? 3 : name == "compressor" ? 6 : name == "delay" ? 5 : 4;
    ASSERT_EQ(ports, fixed + parameters.size()) << name;
    std::vector<float> minimum(ports), maximum(ports), defaults(ports);
    // Fills one entry per port index, which is why the three vectors are sized to the port count
    // and not to the parameter count.
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ParameterDescription& parameter = parameters[i];
        // Parameters follow the fixed ports in the order DeviceParameters gives them, so parameter
        // i sits at port fixed + i.
        const uint32_t index = fixed + uint32_t(i);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        const std::string where = name + " " + std::string(parameter.name);
        EXPECT_TRUE(IsA(port, LV2_CORE__ControlPort) && IsA(port, LV2_CORE__InputPort)) << where;
        EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), parameter.name) << where;
        EXPECT_EQ(minimum[index], float(parameter.Lowest())) << where;
        EXPECT_EQ(maximum[index], float(parameter.Highest())) << where;
        EXPECT_EQ(defaults[index], float(parameter.Default())) << where;
        EXPECT_EQ(Is(port, LV2_CORE__integer), parameter.whole) << where;
        // A parameter with no unit must have no unit on its port. A unit outside this map must
        // appear as a unit of the plugin's own, not as a URI.
        const std::map<std::string, std::string> units = {{"", ""},
                                                          {"ms", LV2_UNITS__ms},
                                                          {"Hz", LV2_UNITS__hz},
                                                          {"dB", LV2_UNITS__db},
                                                          {"st", LV2_UNITS__semitone12TET}};
        EXPECT_EQ(Unit(port), units.count(std::string(parameter.unit)) ? units.at(std::string(parameter.unit))
                                                                       : "(a unit of its own)")
            << where;
        // Exactly the two choices "off" and "on" make a toggle, which carries no scale points. Any
        // other non-empty list makes an enumeration whose points are numbered by position, e.g.
        // {"sine","saw"} must read back as {0:"sine",1:"saw"}.
        const bool toggle =
            parameter.choices.size() == 2 && parameter.choices[0] == "off" && parameter.choices[1] == "on";
        EXPECT_EQ(Is(port, LV2_CORE__toggled), toggle) << where;
        EXPECT_EQ(Is(port, LV2_CORE__enumeration), !toggle && !parameter.choices.empty()) << where;
        std::map<int32_t, std::string> choices;
        for (size_t c = 0; c < parameter.choices.size() && !toggle; ++c) choices[int32_t(c)] = parameter.choices[c];
        EXPECT_EQ(ScalePoints(port), choices) << where;
    }
}

TEST_P(Description, InstrumentsTakeMidiAndEffectsStereoWithTheCompressorsSideChainAndTheDelaysTempo) {
    const int32_t type = GetParam();
    const std::string name(kDeviceTypes[size_t(type)].name);
    plugin = host.Plugin("urn:song-player:" + name);
    ASSERT_NE(plugin, nullptr) << name;
    std::vector<std::string> audioIn, audioOut, midiIn;
    // Sorts audio ports by direction. Every atom port goes into midiIn, including the delay's
    // tempo port, after its event type is checked.
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        const bool input = IsA(port, LV2_CORE__InputPort);
        if (IsA(port, LV2_CORE__AudioPort)) (input ? audioIn : audioOut).push_back(symbol);
        if (IsA(port, LV2_ATOM__AtomPort)) {
            // The delay's takes the host's tempo, the instruments' MIDI.
            LilvNode* event = lilv_new_uri(host.world, name == "delay" ? LV2_TIME__Position : LV2_MIDI__MidiEvent);
            EXPECT_TRUE(lilv_port_supports_event(plugin, port, event)) << name;
            lilv_node_free(event);
            midiIn.push_back(symbol);
        }
        // The side-chain property must be set on exactly the ports whose symbol starts with
        // "side_", and on no other port.
        EXPECT_EQ(Is(port, LV2_CORE_PREFIX "isSideChain"), symbol.rfind("side_", 0) == 0) << name << " " << symbol;
    }
    EXPECT_EQ(audioOut, (std::vector<std::string>{"out_l", "out_r"})) << name;
    // The instrument check comes first, so the name checks below only ever apply to effects.
    if (kDeviceTypes[size_t(type)].isInstrument) {
        EXPECT_EQ(midiIn, std::vector<std::string>{"midi_in"}) << name;
        EXPECT_TRUE(audioIn.empty()) << name;
    } else if (name == "compressor") {
        EXPECT_EQ(audioIn, (std::vector<std::string>{"in_l", "in_r", "side_l", "side_r"}));
    } else if (name == "delay") {
        EXPECT_EQ(audioIn, (std::vector<std::string>{"in_l", "in_r"}));
        EXPECT_EQ(midiIn, std::vector<std::string>{"time_in"});
    } else {
        EXPECT_EQ(audioIn, (std::vector<std::string>{"in_l", "in_r"})) << name;
    }
}

// Makes one instance for each type from 0 to kDeviceTypeCount - 1 and names each instance after
// its device, so a failure shows which device broke.
INSTANTIATE_TEST_SUITE_P(EveryDevice, Description, ::testing::Range(0, kDeviceTypeCount),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(kDeviceTypes[size_t(info.param)].name);
                         });

}  // namespace
