// What every effect does alike, a case per effect: parameters read back as
// set, and the side-chain channels and empty blocks are left alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/bitcrusher.h"
#include "effects/compressor.h"
#include "effects/distortion.h"
#include "effects/equalizer.h"
#include "effects/reverb.h"
#include "effects/stereo_delay.h"
#include "engine/create_device.h"
#include "engine/device_types.h"
#include "tests/effects/effect_test_helpers.h"

namespace {

std::string NameOf(DeviceType type) { return std::string(kDeviceTypes[size_t(type)].name); }

std::unique_ptr<Device> Make(DeviceType type) { return CreateDevice(int32_t(type)); }

struct ReadBack {
    int32_t index;
    float set;
    float readBack;
    double tolerance = 1e-6;
};

struct ReadBackCase {
    DeviceType type;
    std::vector<float> defaults;  // what a fresh device reads, by index
    double defaultsTolerance;
    std::vector<ReadBack> reads;  // each on a fresh device
    float first;                  // set at index 0 before the indices outside the table are tried
};

// Each set value reads back (through the parameter's conversion and its
// inverse); an index outside the table is not stored, and reads index 0.
TEST(EveryEffect, ParametersReadBack) {
    const ReadBackCase cases[] = {
        {DeviceType::Distortion,
         {0.2f, 0.8f, 0.0f, 1.0f, 0.0f},
         0.0,
         {{Distortion::Drive, 0.37f, 0.37f, 0.0},
          {Distortion::Threshold, 0.6f, 0.6f, 0.0},
          {Distortion::Fold, 0.4f, 0.4f, 0.0},
          {Distortion::Mix, 0.9f, 0.9f, 0.0},
          // The shape is 2x to the nearest whole number, ties to even.
          {Distortion::Shape, 0.0f, 0.0f, 0.0},
          {Distortion::Shape, 0.25f, 0.0f, 0.0},
          {Distortion::Shape, 0.26f, 0.5f, 0.0},
          {Distortion::Shape, 0.5f, 0.5f, 0.0},
          {Distortion::Shape, 0.74f, 0.5f, 0.0},
          {Distortion::Shape, 0.75f, 1.0f, 0.0},
          {Distortion::Shape, 1.0f, 1.0f, 0.0}},
         0.37f},
        {DeviceType::Equalizer,
         {0.0f, 0.5f, 0.2214702f, 0.5f, 0.5f, 0.3861983f, 0.5f, 0.5f, 0.5910578f, 0.5f, 0.5f, 1.0f, 0.5f},
         1e-6,
         {{Equalizer::HighPassFreq, 0.1f, 0.1f, 2e-6},
          {Equalizer::HighPassQ, 0.2f, 0.2f, 2e-6},
          {Equalizer::Band1Freq, 0.3f, 0.3f, 2e-6},
          {Equalizer::Band1Gain, 0.4f, 0.4f, 2e-6},
          {Equalizer::Band1Q, 0.6f, 0.6f, 2e-6},
          {Equalizer::Band2Freq, 0.7f, 0.7f, 2e-6},
          {Equalizer::Band2Gain, 0.8f, 0.8f, 2e-6},
          {Equalizer::Band2Q, 0.9f, 0.9f, 2e-6},
          {Equalizer::Band3Freq, 0.15f, 0.15f, 2e-6},
          {Equalizer::Band3Gain, 0.25f, 0.25f, 2e-6},
          {Equalizer::Band3Q, 0.35f, 0.35f, 2e-6},
          {Equalizer::LowPassFreq, 0.45f, 0.45f, 2e-6},
          {Equalizer::LowPassQ, 0.55f, 0.55f, 2e-6}},
         0.1f},
        {DeviceType::Bitcrusher,
         {0.0f, 0.0f, 1.0f},
         0.0,
         {{Bitcrusher::BitReduction, 0.3f, 0.3f, 0.0},
          {Bitcrusher::RateReduction, 0.6f, 0.6f, 0.0},
          {Bitcrusher::Mix, 0.9f, 0.9f, 0.0}},
         0.3f},
        {DeviceType::StereoDelay,
         {0.1875f, 0.0f, 0.25f, 0.0f, 0.0f, 0.9994994f, 0.5f, 0.0f, 0.5f},
         1e-6,
         {{StereoDelay::LeftSteps, 0.5f, 0.5f},         // 8 sixteenths
          {StereoDelay::LeftSteps, 0.03125f, 0.0f},     // 0.5 rounds to 0
          {StereoDelay::RightSteps, 0.09375f, 0.125f},  // 1.5 rounds to 2
          {StereoDelay::RightSteps, 0.15625f, 0.125f},  // 2.5 rounds to 2
          {StereoDelay::LeftOffset, 0.5f, 0.5f},        // 100 ms
          {StereoDelay::RightOffset, 0.1f, 0.1f},       // 20 ms
          {StereoDelay::RightOffset, 0.0074f, 0.005f},  // 1.48 ms rounds to 1
          {StereoDelay::HighPassFreq, 0.3f, 0.3f},
          {StereoDelay::LowPassFreq, 0.7f, 0.7f},
          {StereoDelay::Feedback, 0.8f, 0.8f},
          {StereoDelay::CrossFeed, 0.6f, 0.6f},
          {StereoDelay::Mix, 0.1f, 0.1f}},
         0.75f},
        {DeviceType::Compressor,
         {0.0f, 0.5f, 1.0f, 0.0f, 0.0282843f, 0.1994994f, 0.5f},
         1e-6,
         {{Compressor::SideChain, 0.5f, 1.0f, 0.0},
          {Compressor::SideChain, 0.4999f, 0.0f, 0.0},
          {Compressor::SideChain, 0.9f, 1.0f, 0.0},
          {Compressor::InputGain, 0.2f, 0.2f},
          {Compressor::Threshold, 0.0f, 0.0f},  // -36 dB
          {Compressor::Threshold, 1.0f, 1.0f},  // 0 dB
          {Compressor::Threshold, 0.3f, 0.3f},
          {Compressor::Ratio, 0.6f, 0.6f},
          {Compressor::AttackTime, 0.5f, 0.5f},        // 250.2 ms
          {Compressor::AttackTime, 0.0f, 0.0f, 1e-3},  // 0.2 ms
          {Compressor::ReleaseTime, 0.7f, 0.7f},
          {Compressor::OutputGain, 0.9f, 0.9f}},
         1.0f},
        {DeviceType::Reverb,
         {0.5f, 0.76f, 0.0949158f, 0.6319805f, 0.27f},
         1e-6,
         {{Reverb::RoomSize, 0.25f, 0.0f},
          {Reverb::RoomSize, 0.75f, 1.0f},
          {Reverb::RoomSize, 0.6f, 0.5f},
          {Reverb::Feedback, 0.0f, 0.0f},
          {Reverb::Feedback, 1.0f, 1.0f},
          {Reverb::Feedback, 0.3f, 0.3f},
          {Reverb::HighPassFreq, 0.2f, 0.2f},
          {Reverb::LowPassFreq, 0.9f, 0.9f},
          {Reverb::Mix, 0.4f, 0.4f}},
         1.0f},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(NameOf(c.type));
        const auto fresh = Make(c.type);
        ASSERT_EQ(fresh->parameterCount, int32_t(c.defaults.size()));
        for (int32_t i = 0; i < fresh->parameterCount; ++i) {
            EXPECT_NEAR(fresh->GetParameter(i), c.defaults[size_t(i)], c.defaultsTolerance) << "index " << i;
        }
        for (const ReadBack& read : c.reads) {
            const auto device = Make(c.type);
            device->SetParameter(read.index, read.set);
            EXPECT_NEAR(device->GetParameter(read.index), read.readBack, read.tolerance)
                << "index " << read.index << " set " << read.set;
        }

        const auto device = Make(c.type);
        const int32_t count = device->parameterCount;
        device->SetParameter(0, c.first);
        const float first = device->GetParameter(0);
        device->SetParameter(count, 0.1f);
        device->SetParameter(-1, 0.1f);
        EXPECT_EQ(device->GetParameter(0), first);
        for (int32_t i = 1; i < count; ++i) EXPECT_EQ(device->GetParameter(i), fresh->GetParameter(i)) << "index " << i;
        EXPECT_EQ(device->GetParameter(count), first);
        EXPECT_EQ(device->GetParameter(-1), first);
    }
}

struct SideChainCase {
    DeviceType type;
    std::vector<std::pair<int32_t, float>> settings;
    int32_t length;
    float fill;                   // every channel's value before
    std::vector<float> expected;  // channels 0 and 1 after, when known
    bool changesTheInput;         // channel 0 differs from the input after
};

// A block of no samples changes no channel (nor the device's state: a
// bitcrusher's hold pattern does not advance), and channels 2 and 3, which
// only a compressor reads, stay as they were.
TEST(EveryEffect, LeavesTheSideChainAndAnEmptyBlockAlone) {
    const SideChainCase cases[] = {
        // A gain of 1 and a threshold of 0.8: the input of 3 clips to the threshold.
        {DeviceType::Distortion, {}, 4, 3.0f, std::vector<float>(4, 0.8f), true},
        {DeviceType::Equalizer, {}, 64, 0.25f, {}, true},
        // A hold every second sample from a phase of 0: the fourth sample is
        // the first taken.
        {DeviceType::Bitcrusher, {{Bitcrusher::RateReduction, 0.5f}}, 4, 0.5f, {0.0f, 0.0f, 0.0f, 0.5f}, true},
        {DeviceType::StereoDelay, {}, 100, 0.5f, {}, false},
        {DeviceType::Reverb, {}, 64, 0.5f, {}, false},
    };
    for (const SideChainCase& c : cases) {
        SCOPED_TRACE(NameOf(c.type));
        GlobalsGuard globals;
        const auto device = Make(c.type);
        for (const auto& [index, value] : c.settings) device->SetParameter(index, value);
        Channels channels(c.length, c.fill);
        const std::vector<float> input(size_t(c.length), c.fill);
        device->Process(0.0, channels.Get(), channels.Get(), 0);
        for (size_t ch = 0; ch < 4; ++ch) EXPECT_EQ(channels[ch], input) << "channel " << ch;

        ProcessWhole(*device, channels);
        if (!c.expected.empty()) {
            EXPECT_EQ(channels[0], c.expected);
            EXPECT_EQ(channels[1], c.expected);
        }
        if (c.changesTheInput) {
            EXPECT_NE(channels[0], input);
        }
        EXPECT_EQ(channels[2], input);
        EXPECT_EQ(channels[3], input);
    }
}

}  // namespace
