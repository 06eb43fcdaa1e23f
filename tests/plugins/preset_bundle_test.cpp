// songtool export-daw's presets as hosts meet them, through lilv: listed
// under their plugins with their labels, and applied (port values and the
// sampler's recording) to an instance, which then plays what the song's
// settings give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>
#include <string>

#include "tests/plugins/hosted_plugin.h"
#include "tests/plugins/lilv_host.h"

namespace {

const std::string kRecording = TEST_DATA_DIR "/../../data/kick.wav";

// The song's FM synth settings, as its source writes them and its plugin's
// ports take them.
const std::map<std::string, float> kLeadSettings = {{"modDepth", 0.5f}, {"op2Release", 100.0f}, {"volume", 0.25f}};

class PresetBundle : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(kRecording, folder / "kick.wav");
        std::ofstream(folder / "song.txt") << "tempo 120\nrate 44100\nlength 1 bars\n"
                                              "track lead\n  device fm\n    modDepth = 0.5\n    op2Release = 100 "
                                              "ms\n    volume = 0.25\n  device eq\n  event 1:1 on C4\n"
                                              "track kick\n  device sampler\n    sample = \"kick.wav\"\n"
                                              "  event 1:2 on C4\ntrack master\n  input lead\n  input kick\n";
        const std::string command = "'" SONGTOOL_PATH "' export-daw '" + (folder / "song.txt").string() + "' -o '" +
                                    (folder / "daw").string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        LilvNode* bundle = lilv_new_file_uri(host.world, nullptr, (folder / "daw/song.lv2/").c_str());
        lilv_world_load_bundle(host.world, bundle);
        lilv_node_free(bundle);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The labels of the presets lilv lists for a plugin, and their URIs.
    std::map<std::string, std::string> Presets(const std::string& uri) {
        std::map<std::string, std::string> presets;
        LilvNode* presetClass = lilv_new_uri(host.world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri(host.world, LILV_NS_RDFS "label");
        LilvNodes* related = lilv_plugin_get_related(host.Plugin(uri), presetClass);
        LILV_FOREACH(nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            lilv_world_load_resource(host.world, preset);
            LilvNode* name = lilv_world_get(host.world, preset, label, nullptr);
            presets[name ? lilv_node_as_string(name) : ""] = lilv_node_as_uri(preset);
            lilv_node_free(name);
        }
        lilv_nodes_free(related);
        lilv_node_free(label);
        lilv_node_free(presetClass);
        return presets;
    }

    // Applies a preset to the instance as hosts do: its port values, then
    // its state.
    void Apply(const std::string& uri, test::HostedPlugin& plugin) {
        LilvNode* node = lilv_new_uri(host.world, uri.c_str());
        LilvState* state = lilv_state_new_from_world(host.world, host.UridMap(), node);
        lilv_node_free(node);
        ASSERT_NE(state, nullptr) << uri;
        lilv_state_restore(state, plugin.Instance(), SetPort, &plugin, 0, host.features.data());
        lilv_state_free(state);
    }

    static void SetPort(const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
        auto* plugin = static_cast<test::HostedPlugin*>(data);
        if (size == sizeof(float) && plugin->Has(symbol)) plugin->Control(symbol) = *static_cast<const float*>(value);
    }

    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lv2-presets-" + std::to_string(getpid()));
    test::LilvHost host;
};

TEST_F(PresetBundle, LilvListsEachDevicesPresetUnderItsPlugin) {
    const auto fm = Presets("urn:song-player:fm");
    const auto eq = Presets("urn:song-player:eq");
    const auto sampler = Presets("urn:song-player:sampler");
    EXPECT_EQ(fm.size(), 1u);
    EXPECT_EQ(fm.count("lead"), 1u);
    EXPECT_EQ(eq.size(), 1u);
    EXPECT_EQ(eq.count("lead 2"), 1u);
    EXPECT_EQ(sampler.size(), 1u);
    EXPECT_EQ(sampler.count("kick"), 1u);
    EXPECT_TRUE(Presets("urn:song-player:reverb").empty());
}

TEST_F(PresetBundle, APresetGivesThePortsTheSongsSettings) {
    // Each instance is made when the one before has played: a new
    // instance starts the engine's noise sequence anew, which a note draws from.
    std::vector<float> played;
    {
        test::HostedPlugin preset(host, "urn:song-player:fm", 44100);
        ASSERT_TRUE(preset.Ok()) << host.logged;
        std::map<uint32_t, float> defaults;
        for (const uint32_t port : preset.controlPorts) defaults[port] = preset.Control(port);
        Apply(Presets("urn:song-player:fm").at("lead"), preset);
        // The settings the source names, within a float step of the unit
        // value (any float that gives the stored value will do); every other
        // port at its default.
        for (const auto& [symbol, value] : kLeadSettings) {
            EXPECT_NEAR(preset.Control(symbol), value, value * 1e-6) << symbol;
            defaults[preset.Port(symbol)] = preset.Control(symbol);
        }
        for (const uint32_t port : preset.controlPorts) EXPECT_EQ(preset.Control(port), defaults[port]) << port;
        preset.NoteOn(0, 60);
        preset.Run(4096);
        played.assign(preset.Audio("out_l"), preset.Audio("out_l") + 4096);
    }
    // And the instance plays as one whose ports were set by hand to the
    // source's numbers.
    test::HostedPlugin set(host, "urn:song-player:fm", 44100);
    ASSERT_TRUE(set.Ok()) << host.logged;
    for (const auto& [symbol, value] : kLeadSettings) set.Control(symbol) = value;
    set.NoteOn(0, 60);
    set.Run(4096);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), set.Audio("out_l")));
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](float v) { return v != 0; }));
}

TEST_F(PresetBundle, TheSamplersPresetGivesItsRecording) {
    test::HostedPlugin sampler(host, "urn:song-player:sampler", 44100);
    ASSERT_TRUE(sampler.Ok()) << host.logged;
    Apply(Presets("urn:song-player:sampler").at("kick"), sampler);
    EXPECT_EQ(host.logged, "");
    const auto saved = sampler.SavedState();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.begin()->second, (folder / "daw/song.lv2/1-kick-1-sampler.wav").string());
    sampler.NoteOn(0, 60);
    sampler.Run(1000);
    EXPECT_TRUE(std::any_of(sampler.Audio("out_l"), sampler.Audio("out_l") + 1000, [](float v) { return v != 0; }));
}

}  // namespace
