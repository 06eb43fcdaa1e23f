/*
 * Picks, for each device type, one of four constant tables of fixed ports and pairs it with the
 * device's parameters. Names and URIs are looked up by type code in kDeviceTypes and in the local
 * table of plugin names. The layout keeps spans into these constant tables, so it is cheap to
 * build and copy.
 */
#include "plugins/lv2/plugin_layout.h"

#include <algorithm>
#include <array>

#include "devices/device_type.h"
#include "engine/create_device.h"
#include "engine/device_types.h"

namespace {

using Kind = PluginLayout::Kind;

// Each channel is a track channel of the song. Instruments have no audio input, only MIDI at 0 and
// the stereo outputs at 1 and 2.
constexpr PluginLayout::FixedPort kInstrumentPorts[] = {
    {Kind::Midi, 0, "midi_in", "MIDI in"},
    {Kind::AudioOut, 0, "out_l", "Left out"},
    {Kind::AudioOut, 1, "out_r", "Right out"},
};

constexpr PluginLayout::FixedPort kEffectPorts[] = {
    {Kind::AudioIn, 0, "in_l", "Left in"},
    {Kind::AudioIn, 1, "in_r", "Right in"},
    {Kind::AudioOut, 0, "out_l", "Left out"},
    {Kind::AudioOut, 1, "out_r", "Right out"},
};

// The side-chain comes after the outputs. The signal ports keep indices 0 to 3, as for the other
// effects, and the side-chain feeds track channels 2 and 3.
constexpr PluginLayout::FixedPort kSideChainPorts[] = {
    {Kind::AudioIn, 0, "in_l", "Left in"},
    {Kind::AudioIn, 1, "in_r", "Right in"},
    {Kind::AudioOut, 0, "out_l", "Left out"},
    {Kind::AudioOut, 1, "out_r", "Right out"},
    {Kind::AudioIn, 2, "side_l", "Side-chain left in"},
    {Kind::AudioIn, 3, "side_r", "Side-chain right in"},
};

// The time port is an atom input at index 4, where the compressor has its side-chain.
constexpr PluginLayout::FixedPort kTempoPorts[] = {
    {Kind::AudioIn, 0, "in_l", "Left in"},       {Kind::AudioIn, 1, "in_r", "Right in"},
    {Kind::AudioOut, 0, "out_l", "Left out"},    {Kind::AudioOut, 1, "out_r", "Right out"},
    {Kind::Time, 0, "time_in", "Host tempo in"},
};

// Indexed by type code.
constexpr std::array<std::string_view, kDeviceTypeCount> kPluginNames{
    "Song player FM synth",     "Song player subtractive synth", "Song player GSM sampler",
    "Song player distortion",   "Song player equalizer",         "Song player bitcrusher",
    "Song player stereo delay", "Song player compressor",        "Song player reverb",
};

}  // namespace

PluginLayout::PluginLayout(int32_t typeCode) : typeCode(typeCode), parameters(DeviceParameters(typeCode)) {
    // Instruments are checked first. Only effects reach the compressor and delay cases, and every
    // other effect gets the plain stereo table.
    if (IsInstrument()) {
        fixed = kInstrumentPorts;
    } else if (typeCode == int32_t(DeviceType::Compressor)) {
        fixed = kSideChainPorts;
    } else if (typeCode == int32_t(DeviceType::StereoDelay)) {
        fixed = kTempoPorts;
    } else {
        fixed = kEffectPorts;
    }
}

std::string PluginLayout::Uri(int32_t typeCode) {
    return "urn:song-player:" + std::string(kDeviceTypes[size_t(typeCode)].name);
}

std::string_view PluginLayout::TypeName() const { return kDeviceTypes[size_t(typeCode)].name; }

std::string_view PluginLayout::PluginName() const { return kPluginNames[size_t(typeCode)]; }

bool PluginLayout::IsInstrument() const { return kDeviceTypes[size_t(typeCode)].isInstrument; }

float PluginLayout::PortDefault(const ParameterDescription& parameter) {
    // A default outside the parameter's range becomes the nearer bound: a default of 0 with a
    // range of 20 to 20000 gives 20. The clamp is done in the parameter's own type before the
    // result is narrowed to float.
    return float(std::clamp(parameter.Default(), parameter.Lowest(), parameter.Highest()));
}
