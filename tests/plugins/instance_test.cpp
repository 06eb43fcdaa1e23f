// What an instance says and keeps: the one sample rate of the process, and
// the sampler's recording as state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/plugins/hosted_plugin.h"
#include "tests/support/counting_allocator.h"
#include "tests/plugins/lilv_host.h"

namespace {

const std::string kRecording = TEST_DATA_DIR "/../../data/kick.wav";

TEST(SampleRate, AnInstanceAtAnotherRateSaysSoThroughTheLog) {
    test::LilvHost host;
    {
        test::HostedPlugin first(host, "urn:song-player:fm", 44100);
        ASSERT_TRUE(first.Ok()) << host.logged;
        test::HostedPlugin same(host, "urn:song-player:reverb", 44100);
        EXPECT_TRUE(same.Ok()) << host.logged;
        test::HostedPlugin other(host, "urn:song-player:reverb", 48000);
        EXPECT_FALSE(other.Ok());
        EXPECT_NE(host.logged.find("Song player reverb: another instance in this process runs the engine at 44100 Hz"),
                  std::string::npos)
            << host.logged;
        EXPECT_NE(host.logged.find("48000 Hz would render at the wrong rate"), std::string::npos) << host.logged;
    }
    // Once the instances at 44100 Hz are gone, the process may take another rate.
    host.logged.clear();
    test::HostedPlugin later(host, "urn:song-player:reverb", 48000);
    EXPECT_TRUE(later.Ok()) << host.logged;
    EXPECT_EQ(host.logged, "");
}

TEST(SampleRate, WithoutALogTheMessageGoesToStandardError) {
    test::LilvHost host(false);
    test::HostedPlugin first(host, "urn:song-player:eq", 96000);
    ASSERT_TRUE(first.Ok());
    ::testing::internal::CaptureStderr();
    test::HostedPlugin other(host, "urn:song-player:eq", 44100);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(other.Ok());
    EXPECT_NE(err.find("Song player equalizer: another instance in this process runs the engine at 96000 Hz"),
              std::string::npos)
        << err;
}

TEST(SampleRate, RatesTheEngineCannotTakeAreRefused) {
    for (const double rate : {44100.5, 4000.0, 384000.0}) {
        test::LilvHost host;
        test::HostedPlugin plugin(host, "urn:song-player:fm", rate);
        EXPECT_FALSE(plugin.Ok()) << rate;
        EXPECT_NE(host.logged.find("the engine renders at whole sample rates from 8000 to 192000 Hz"),
                  std::string::npos)
            << host.logged;
    }
}

// Renders a note of the sampler; whether anything is heard.
bool PlaysANote(test::HostedPlugin& sampler) {
    sampler.NoteOn(0, 60);
    sampler.Run(1000);
    const float* out = sampler.Audio("out_l");
    for (int32_t i = 0; i < 1000; ++i) {
        if (out[i] != 0.0f) return true;
    }
    return false;
}

TEST(SamplerState, TheRecordingIsRestoredAndSaved) {
    test::LilvHost host;
    test::HostedPlugin sampler(host, "urn:song-player:sampler", 44100);
    ASSERT_TRUE(sampler.Ok()) << host.logged;
    EXPECT_TRUE(sampler.SavedState().empty());  // no recording yet
    EXPECT_FALSE(PlaysANote(sampler));
    ASSERT_EQ(sampler.RestoreRecording(kRecording), LV2_STATE_SUCCESS) << host.logged;
    EXPECT_TRUE(PlaysANote(sampler));
    const auto saved = sampler.SavedState();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.begin()->second, kRecording);
}

TEST(SamplerState, AFileThatIsNoRecordingIsRefusedAndTheOldOnePlaysOn) {
    test::LilvHost host;
    test::HostedPlugin sampler(host, "urn:song-player:sampler", 44100);
    ASSERT_TRUE(sampler.Ok()) << host.logged;
    ASSERT_EQ(sampler.RestoreRecording(kRecording), LV2_STATE_SUCCESS) << host.logged;
    const std::string missing = TEST_DATA_DIR "/no such recording.wav";
    EXPECT_NE(sampler.RestoreRecording(missing), LV2_STATE_SUCCESS);
    EXPECT_NE(host.logged.find("Song player GSM sampler: "), std::string::npos) << host.logged;
    EXPECT_NE(host.logged.find("no such recording.wav"), std::string::npos) << host.logged;
    EXPECT_TRUE(PlaysANote(sampler));
    // The session keeps the path it was given, so that saving it loses nothing.
    EXPECT_EQ(sampler.SavedState().begin()->second, missing);
    EXPECT_NE(sampler.RestoreRecording(TEST_DATA_DIR "/../../data/song.txt"), LV2_STATE_SUCCESS);
    EXPECT_TRUE(PlaysANote(sampler));
}

// A host's file chooser (the recording is a patch:writable parameter of
// type atom:Path): the path comes as a patch:Set on the MIDI port, run()
// hands it to the worker without allocating, the worker builds the song,
// and the next block plays the recording; the session then saves its path.
TEST(SamplerState, AFileChosenInTheHostIsLoadedByTheWorker) {
    test::LilvHost host;
    test::HostedPlugin sampler(host, "urn:song-player:sampler", 44100);
    ASSERT_TRUE(sampler.Ok()) << host.logged;
    sampler.SetPath(0, "urn:song-player:sampler#recording", kRecording);
    const int64_t before = counting_allocator::Allocations();
    sampler.Run(100);
    EXPECT_EQ(counting_allocator::Allocations(), before);
    EXPECT_FALSE(PlaysANote(sampler));  // not before the worker has built it
    sampler.RunWorker();
    EXPECT_TRUE(PlaysANote(sampler));
    EXPECT_EQ(sampler.SavedState().begin()->second, kRecording);
    // A file that is no recording: said in the log, and the recording stays.
    sampler.SetPath(0, "urn:song-player:sampler#recording", TEST_DATA_DIR "/no such recording.wav");
    sampler.Run(100);
    sampler.RunWorker();
    EXPECT_NE(host.logged.find("no such recording.wav"), std::string::npos) << host.logged;
    EXPECT_TRUE(PlaysANote(sampler));
    EXPECT_EQ(sampler.SavedState().begin()->second, kRecording);
    // Another property, or another type of value, is passed over.
    sampler.SetPath(0, "urn:song-player:sampler#other", TEST_DATA_DIR "/../../data/clap.wav");
    sampler.Run(100);
    sampler.RunWorker();
    EXPECT_EQ(sampler.SavedState().begin()->second, kRecording);
}

// The frame of the first echo of a click at frame 0 through the delay (wet
// only, its left line of 3 steps), when the host sends tempo bpm before it
// (0: no tempo).
int32_t FirstEcho(float bpm) {
    test::LilvHost host;
    test::HostedPlugin delay(host, "urn:song-player:delay", 44100);
    if (!delay.Ok()) return -1;
    delay.Control("mix") = 1.0f;
    if (bpm > 0.0f) delay.Tempo(0, bpm);
    delay.Audio("in_l")[0] = 1.0f;
    delay.Run(1);
    delay.Audio("in_l")[0] = 0.0f;
    for (int32_t block = 0; block < 10; ++block) {
        delay.Run(test::HostedPlugin::kMaxFrames);
        const float* out = delay.Audio("out_l");
        for (uint32_t i = 0; i < test::HostedPlugin::kMaxFrames; ++i) {
            if (std::abs(out[i]) > 1e-3f) return 1 + block * int32_t(test::HostedPlugin::kMaxFrames) + int32_t(i);
        }
    }
    return -1;
}

// The delay's steps are sixteenth notes at the host's tempo (time:Position
// on its time port, to the nearest whole beat a minute, 30..300), at 120
// without one: 3 steps are 3 x 15 / bpm seconds.
TEST(HostTempo, TheDelaysStepsFollowIt) {
    const struct {
        float bpm;
        double seconds;
    } kCases[] = {{0.0f, 0.375}, {120.0f, 0.375}, {60.0f, 0.75}, {90.4f, 0.5}, {200.0f, 0.225}, {10.0f, 1.5}};
    for (const auto& row : kCases) {
        const int32_t expected = int32_t(row.seconds * 44100.0 + 0.5);
        EXPECT_NEAR(FirstEcho(row.bpm), expected, 2) << row.bpm << " bpm";
    }
}

// As docs/daw.md tells: a preset file that names the recording, loaded and
// applied by lilv as hosts do.
TEST(SamplerState, APresetFileGivesTheRecording) {
    const std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("song-player-preset-" + std::to_string(getpid()) + ".lv2");
    std::filesystem::create_directories(bundle);
    const std::string prefixes =
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    std::ofstream(bundle / "manifest.ttl") << prefixes
                                           << "<kick.ttl> a pset:Preset ; lv2:appliesTo <urn:song-player:sampler> ; "
                                              "rdfs:seeAlso <kick.ttl> .\n";
    std::ofstream(bundle / "kick.ttl") << prefixes
                                       << "<> a pset:Preset ; lv2:appliesTo <urn:song-player:sampler> ;\n"
                                          "    state:state [ <urn:song-player:sampler#recording> <"
                                       << std::filesystem::canonical(kRecording).string() << "> ] .\n";
    test::LilvHost host;
    test::HostedPlugin sampler(host, "urn:song-player:sampler", 44100);
    ASSERT_TRUE(sampler.Ok()) << host.logged;
    LilvState* preset = lilv_state_new_from_file(host.world, host.UridMap(), nullptr, (bundle / "kick.ttl").c_str());
    ASSERT_NE(preset, nullptr);
    lilv_state_restore(preset, sampler.Instance(), nullptr, nullptr, 0, host.features.data());
    lilv_state_free(preset);
    std::filesystem::remove_all(bundle);
    EXPECT_EQ(host.logged, "");
    EXPECT_TRUE(PlaysANote(sampler));
    EXPECT_EQ(sampler.SavedState().begin()->second, std::filesystem::canonical(kRecording).string());
}

}  // namespace
