// What an instance says and keeps: the one sample rate of the process, and
// the sampler's recording as state.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
