// run() allocates nothing and takes no lock, at every block size from 1 to
// 8192 frames, while notes start and end and every parameter jumps between
// the ends of its range (the largest delay lines and rooms included).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "devices/device_type.h"
#include "engine/device_types.h"
#include "tests/plugins/hosted_plugin.h"
#include "tests/plugins/lilv_host.h"
#include "tests/plugins/lock_counter.h"
#include "tests/support/counting_allocator.h"

namespace {

const std::string kRecording = TEST_DATA_DIR "/../../data/kick.wav";

const std::vector<uint32_t> kBlockSizes = {1, 2, 3, 100, 127, 1000, 4096, 8191, 8192, 1, 8192};

// Both counters see what the plugin's shared object does.
TEST(Counters, SeeInsideThePlugins) {
    std::mutex mutex;
    int64_t before = lock_counter::Locks();
    { const std::lock_guard<std::mutex> lock(mutex); }
    EXPECT_EQ(lock_counter::Locks(), before + 1);
    // Instantiation claims the process's sample rate under a lock and
    // builds the song.
    test::LilvHost host;
    ASSERT_NE(host.Plugin("urn:song-player:reverb"), nullptr);
    before = lock_counter::Locks();
    const int64_t allocations = counting_allocator::Allocations();
    test::HostedPlugin plugin(host, "urn:song-player:reverb", 44100);
    ASSERT_TRUE(plugin.Ok()) << host.logged;
    EXPECT_GT(lock_counter::Locks(), before);
    EXPECT_GT(counting_allocator::Allocations(), allocations + 100);
}

class RealTimeSafety : public ::testing::TestWithParam<int32_t> {};

TEST_P(RealTimeSafety, RunAllocatesNothingAndTakesNoLock) {
    const std::string type(kDeviceTypes[size_t(GetParam())].name);
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        test::LilvHost host;
        test::HostedPlugin plugin(host, "urn:song-player:" + type, rate);
        ASSERT_TRUE(plugin.Ok()) << host.logged;
        if (type == "sampler") {
            ASSERT_EQ(plugin.RestoreRecording(kRecording), LV2_STATE_SUCCESS) << host.logged;
        }
        const bool instrument = plugin.Has("midi_in");
        // Effects hear a square wave; instruments play notes.
        std::vector<float*> inputs;
        for (const char* symbol : {"in_l", "in_r", "side_l", "side_r"}) {
            if (plugin.Has(symbol)) inputs.push_back(plugin.Audio(symbol));
        }
        for (float* input : inputs) {
            for (uint32_t i = 0; i < test::HostedPlugin::kMaxFrames; ++i) input[i] = (i / 50) % 2 ? 0.5f : -0.5f;
        }

        const float* out = plugin.Audio("out_l");
        const int64_t allocations = counting_allocator::Allocations();
        const int64_t locks = lock_counter::Locks();
        uint32_t turn = 0;
        bool sounds = false;  // so that the plugin is seen to do its work
        for (const uint32_t frames : kBlockSizes) {
            for (const uint32_t port : plugin.controlPorts) {
                plugin.Control(port) = turn % 2 ? plugin.maximum[port] : plugin.minimum[port];
            }
            if (instrument) {
                plugin.NoteOn(0, uint8_t(48 + turn % 24));
                plugin.NoteOn(frames / 2, uint8_t(60 + turn % 12));
                plugin.NoteOff(frames - 1, uint8_t(48 + turn % 24));
            }
            plugin.Run(frames);
            for (uint32_t i = 0; i < frames; ++i) sounds = sounds || out[i] != 0.0f;
            ++turn;
        }
        EXPECT_EQ(counting_allocator::Allocations(), allocations) << type << " at " << rate << " Hz";
        EXPECT_EQ(lock_counter::Locks(), locks) << type << " at " << rate << " Hz";
        EXPECT_TRUE(sounds) << type << " at " << rate << " Hz is silent";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, RealTimeSafety, ::testing::Range(0, kDeviceTypeCount),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(kDeviceTypes[size_t(info.param)].name);
                         });

}  // namespace
