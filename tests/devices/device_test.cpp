/*
 * Tests the Device base class through ThreeParameters, a three-parameter device that stores values
 * as given and logs every SetParameter index. LoadState reads a block of floats followed by a
 * 4-byte size word and hands each value to SetParameter. SaveState writes the current values and
 * that size into a block the device keeps and hands back again on later calls. The sample-rate and
 * tempo setters write engine-wide globals, so the test puts them back afterwards. A second group
 * checks that SavedParameters converts values it reads from a block and falls back to each
 * description's default.
 */
#include "devices/device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "devices/saved_parameters.h"
#include "dsp/globals.h"

namespace {

// Three parameters, stored as given; records every SetParameter call.
class ThreeParameters final : public Device {
public:
    ThreeParameters() : Device(3) {}
    void Process(double, float**, float**, int32_t) override {}
    void SetParameter(int32_t index, float value) override {
        calls.push_back(index);
        if (index >= 0 && index < 3) values[index] = value;
    }
    float GetParameter(int32_t index) override { return index >= 0 && index < 3 ? values[index] : 0.0f; }
    float values[3] = {0.1f, 0.2f, 0.3f};
    std::vector<int32_t> calls;
};

// Builds the layout the tests expect: the floats in native byte order, then the whole block's
// length as an int32, counting the size word itself. For example, three floats give 12 + 4 = 16
// bytes, and the last word holds 16.
std::vector<uint8_t> Block(const std::vector<float>& values) {
    std::vector<uint8_t> block(4 * values.size() + 4);
    if (!values.empty()) std::memcpy(block.data(), values.data(), 4 * values.size());
    const int32_t size = int32_t(block.size());
    std::memcpy(block.data() + 4 * values.size(), &size, 4);
    return block;
}

TEST(Device, LoadStatePassesEveryValueTheSizeAnnounces) {
    struct Case {
        std::vector<float> values;
        std::vector<int32_t> calls;
    };
    // The device has three parameters, but LoadState passes all five values. ThreeParameters logs
    // indices 3 and 4 and then ignores them.
    const Case cases[] = {
        {{}, {}},
        {{0.5f}, {0}},
        {{0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, {0, 1, 2, 3, 4}},  // extra values reach SetParameter too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        ThreeParameters device;
        const std::vector<uint8_t> block = Block(c.values);
        device.LoadState(block.data(), int32_t(block.size()));
        EXPECT_EQ(device.calls, c.calls);
    }
    ThreeParameters device;
    // A null block passes no values, whether its size is 0 or 3.
    device.LoadState(nullptr, 0);
    device.LoadState(nullptr, 3);
    EXPECT_TRUE(device.calls.empty());
}

TEST(Device, SaveStateWritesValuesAndSizeAndReusesItsBlock) {
    ThreeParameters device;
    const uint8_t* first = nullptr;
    // 3 parameters × 4 bytes + the 4-byte size word = 16.
    ASSERT_EQ(device.SaveState(&first), 16);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 16), Block({0.1f, 0.2f, 0.3f}));
    device.values[1] = 0.9f;
    const uint8_t* second = nullptr;
    ASSERT_EQ(device.SaveState(&second), 16);
    // The second save returns the same block, rewritten in place, so a pointer kept from an
    // earlier save sees the new values.
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::vector<uint8_t>(second, second + 16), Block({0.1f, 0.9f, 0.3f}));

    ThreeParameters copy;
    copy.LoadState(second, 16);
    EXPECT_EQ(copy.values[1], 0.9f);
}

TEST(Device, SampleRateAndTempoAreEngineWide) {
    ThreeParameters a;
    ThreeParameters b;
    a.SetSampleRate(48000.0f);
    b.SetTempo(128);
    EXPECT_EQ(globalSampleRate, 48000.0);
    EXPECT_EQ(globalTempo, 128);
    // The globals are shared by every test in the binary, so they are reset to the values other
    // tests assume.
    globalSampleRate = 44100.0;
    globalTempo = 120;
}

TEST(Device, ZeroOutputsClearsOnlyTheMainPair) {
    ThreeParameters device;
    std::vector<std::vector<float>> channels(4, std::vector<float>(8, 1.0f));
    float* pointers[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data()};
    // A count of 5 clears samples 0–4 of channels 0 and 1 only. Channels 2 and 3, and samples 5–7,
    // keep their 1.0.
    device.ZeroOutputs(pointers, 5);
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(channels[size_t(c)][size_t(i)], c < 2 && i < 5 ? 0.0f : 1.0f) << c << ":" << i;
        }
    }
    // A negative count is passed with no expectation beyond the call returning.
    device.ZeroOutputs(pointers, -1);
}

}  // namespace

namespace {

// A value counts as saved only when the block holds it whole before the
// trailing size word; a shorter block leaves the rest at their defaults.
TEST(SavedParameters, ReadTheBlockOrTheDefaults) {
    // Both descriptions map a stored float to twice its value, so the stored 0.25 reads as 0.5 and
    // 0.75 as 1.5. The defaults are 10 and 20.
    constexpr std::array<ParameterDescription, 2> kDescriptions{{
        {"a", "", [](float x) -> double { return x * 2.0; }, [](double v) { return float(v / 2.0); }, 10.0, ""},
        {"b", "", [](float x) -> double { return x * 2.0; }, [](double v) { return float(v / 2.0); }, 20.0, ""},
    }};
    const float values[2] = {0.25f, 0.75f};
    std::vector<uint8_t> block(12, 0);
    std::memcpy(block.data(), values, sizeof values);
    const struct {
        size_t size;
        double a, b;
    } cases[] = {{0, 10.0, 20.0}, {7, 10.0, 20.0}, {8, 0.5, 20.0}, {11, 0.5, 20.0}, {12, 0.5, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const SavedParameters saved(std::span<const uint8_t>(block.data(), c.size), kDescriptions);
        EXPECT_EQ(saved[0], c.a);
        EXPECT_EQ(saved[1], c.b);
        // Indices outside the descriptions, on either side, read as 0.
        EXPECT_EQ(saved[2], 0.0);
        EXPECT_EQ(saved[-1], 0.0);
    }
}

}  // namespace
