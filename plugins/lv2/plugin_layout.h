#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "devices/parameter_description.h"

// Where the plugin of one device type has each port, for the plugin and for
// the program that writes its description: an instrument takes MIDI at 0
// and gives stereo at 1 and 2; an effect takes stereo at 0 and 1 and gives
// it at 2 and 3, the compressor also takes its side-chain at 4 and 5, the
// delay the host's tempo (time:Position) at 4. The
// device's parameters follow, in index order, as control inputs in their
// own units.
class PluginLayout {
public:
    enum class Kind { Midi, AudioIn, AudioOut, Time };
    struct FixedPort {
        Kind kind;
        int32_t channel;  // of the song's track: 0/1 the signal, 2/3 the side-chain
        std::string_view symbol;
        std::string_view name;
    };

    // typeCode must name a device (0 .. kDeviceTypeCount - 1).
    explicit PluginLayout(int32_t typeCode);

    // "urn:song-player:fm", ...: the plugin's URI.
    static std::string Uri(int32_t typeCode);
    // "fm", ...: the type's name as song sources write it, also the name of
    // the plugin's Turtle file.
    std::string_view TypeName() const;
    // "Song player FM synth", ...: what hosts list.
    std::string_view PluginName() const;

    bool IsInstrument() const;
    std::span<const FixedPort> FixedPorts() const { return fixed; }
    std::span<const ParameterDescription> Parameters() const { return parameters; }
    int32_t FirstParameterPort() const { return int32_t(fixed.size()); }
    int32_t PortCount() const { return int32_t(fixed.size() + parameters.size()); }
    // What a control port holds before the host moves it: the parameter's
    // default as a port value.
    static float PortDefault(const ParameterDescription& parameter);

private:
    int32_t typeCode;
    std::span<const FixedPort> fixed;
    std::span<const ParameterDescription> parameters;
};
