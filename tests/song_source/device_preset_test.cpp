// LV2 presets read as a sequencer writes them (lilv's layout: prefixes,
// typed floats, blank nodes, a relative recording) into a song source's
// device lines, with exactly what the plugin would play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/song_source/device_preset.h"
#include "tools/song_source/preset_chains.h"

namespace {

const std::string kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n@prefix rdf: "
    "<http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Parses `text` as one Turtle document under `path`, then reads every preset out of the graph.
// Relative IRIs such as `<>` and `<kick.wav>` resolve against `path`, so the second test passes
// its own. EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's fatal assertions only work
// in functions returning void. A parse failure is therefore recorded, and FromGraph still runs.
std::vector<DevicePreset> Read(const std::string& text, std::string path = "/presets/bank.lv2/p.ttl") {
    TurtleGraph graph;
    std::string error;
    EXPECT_TRUE(graph.Add(path, kPrefixes + text, &error)) << error;
    return DevicePreset::FromGraph(graph);
}

// The port values arrive as an xsd:float string, a bare integer and two decimals, and all are read
// as numbers. 3 becomes the choice `notch`, 2.6 rounds to 3 voices, and 99.0 is clamped to 1. The
// unknown symbol is reported and does not reject the preset.
TEST(DevicePreset, AHostsPresetGivesTheSettingsThePluginPlays) {
    const std::vector<DevicePreset> presets = Read(R"(
<>
	a pset:Preset ;
	lv2:appliesTo <urn:song-player:subtractive> ;
	rdfs:label "bass" ;
	lv2:port [
		lv2:symbol "cutoff" ;
		pset:value "800.0"^^xsd:float
	] , [
		lv2:symbol "filterType" ;
		pset:value 3
	] , [
		lv2:symbol "voiceCount" ;
		pset:value 2.6
	] , [
		lv2:symbol "volume" ;
		pset:value 99.0
	] , [
		lv2:symbol "noSuchControl" ;
		pset:value 1.0
	] .
)");
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].label, "bass");
    std::vector<std::string> reports;
    // "/songs" is the folder the source is written for. It only matters for recordings, and this
    // preset has none.
    const std::string source = presets[0].Source("/songs", &reports);
    // Whole values rounded and values past the range clamped, as the
    // plugin does with its controls.
    EXPECT_NE(source.find("  device subtractive"), std::string::npos) << source;
    EXPECT_NE(source.find("    cutoff = 800 Hz\n"), std::string::npos) << source;
    EXPECT_NE(source.find("    filterType = notch\n"), std::string::npos) << source;
    EXPECT_NE(source.find("    voiceCount = 3 voices\n"), std::string::npos) << source;
    EXPECT_NE(source.find("    volume = 1\n"), std::string::npos) << source;
    // Only the unknown symbol is reported. Rounding and clamping pass without a report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("subtractive has no parameter \"noSuchControl\""), std::string::npos) << reports[0];
}

// The preset file is /home/me/.lv2/kick.lv2/kick.ttl, so `kick.wav` resolves to
// /home/me/.lv2/kick.lv2/kick.wav in both spellings. Seen from /home/me/songs, that file is
// ../.lv2/kick.lv2/kick.wav. With no rdfs:label, the label comes from the file's stem, "kick".
TEST(DevicePreset, TheSamplersRecordingIsNamedFromTheSourcesFolder) {
    // As lilv writes a path: a URI relative to the preset's file; or a
    // literal path.
    for (const std::string& value : {std::string("<kick.wav>"), std::string("\"kick.wav\"^^atom:Path")}) {
        const std::vector<DevicePreset> presets = Read(
            "<> a pset:Preset ; lv2:appliesTo <urn:song-player:sampler> ;\n"
            "    state:state [ <urn:song-player:sampler#recording> " +
                value + " ] .\n",
            "/home/me/.lv2/kick.lv2/kick.ttl");
        ASSERT_EQ(presets.size(), 1u) << value;
        EXPECT_EQ(presets[0].label, "kick") << value;  // the file's name, without a label
        EXPECT_EQ(presets[0].recording, "/home/me/.lv2/kick.lv2/kick.wav") << value;
        std::vector<std::string> reports;
        // Whole-text equality: a sampler preset holding only a recording gives exactly the device
        // line and the sample line.
        EXPECT_EQ(presets[0].Source("/home/me/songs", &reports),
                  "  device sampler  # preset \"kick\"\n    sample = \"../.lv2/kick.lv2/kick.wav\"\n");
    }
}

// The folder is named after the process id, so concurrent runs do not share it. Three outcomes are
// expected. A preset for another plugin is skipped without a report. The truncated file gives one
// report naming its file and line. Only "lead 2" is kept, and ReadFolder still returns true.
TEST(DevicePreset, PresetsOfOtherPluginsAndBrokenFilesArePassedOver) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("device-preset-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "other.lv2");
    // Each std::ofstream is a temporary, so it is flushed and closed at the end of its statement,
    // before ReadFolder reads the file.
    std::ofstream(folder / "other.lv2" / "manifest.ttl")
        << kPrefixes << "<a.ttl> a pset:Preset ; lv2:appliesTo <http://example.org/synth> .\n";
    std::ofstream(folder / "broken.ttl") << kPrefixes << "<> a pset:Preset ; lv2:appliesTo\n";
    std::ofstream(folder / "lead.ttl") << kPrefixes
                                       << "<> a pset:Preset ; lv2:appliesTo <urn:song-player:delay> ; "
                                          "rdfs:label \"lead 2\" .\n";
    std::vector<DevicePreset> presets;
    std::vector<std::string> reports;
    std::string error;
    EXPECT_TRUE(DevicePreset::ReadFolder(folder.string(), &presets, &reports, &error)) << error;
    // The folder is removed before the ASSERTs, so a failing ASSERT cannot leave it behind. It
    // also sets up the last check, a folder that no longer exists.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].label, "lead 2");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("broken.ttl: line "), std::string::npos) << reports[0];
    // Only the false return is checked here; the reused vectors are not inspected.
    EXPECT_FALSE(DevicePreset::ReadFolder(folder.string(), &presets, &reports, &error));
}

// The labels are a track name with an optional place number. Take("lead") returns "lead" (p1),
// then "lead 2" (p3), then "lead 3" (p0). The bare label comes first, and then places in rising
// order.
TEST(PresetChains, LabelsPlaceDevicesOnTracksInOrder) {
    std::vector<DevicePreset> presets(5);
    const char* labels[] = {"lead 3", "lead", "bus", "lead 2", "lead 2"};
    for (size_t i = 0; i < presets.size(); ++i) {
        presets[i].label = labels[i];
        // Each preset is tagged "p" plus its index, so the order Take returns can be matched to
        // the input order.
        presets[i].where = std::string("p").append(std::to_string(i));
    }
    std::vector<std::string> reports;
    PresetChains chains(presets, &reports);
    const std::vector<const DevicePreset*> lead = chains.Take("lead");
    ASSERT_EQ(lead.size(), 3u);
    EXPECT_EQ(lead[0]->where, "p1");
    EXPECT_EQ(lead[1]->where, "p3");  // the first of two for one place
    EXPECT_EQ(lead[2]->where, "p0");
    // Take removes what it returns, so asking again for the same track gives nothing.
    EXPECT_TRUE(chains.Take("lead").empty());
    ASSERT_EQ(chains.Left().size(), 1u);
    EXPECT_EQ(chains.Left()[0].track, "bus");
    ASSERT_EQ(reports.size(), 1u);
    // The second "lead 2" (p4) loses to the first and yields exactly one report.
    EXPECT_NE(reports[0].find("two presets labelled \"lead 2\""), std::string::npos) << reports[0];
}

}  // namespace
