// Every effect must survive any parameter value (song data is trusted, but
// automation curves and hand-made songs can carry anything): no crash, no
// out-of-bounds access, nothing written outside channels 0 and 1. The
// sanitizer build turns any undefined behaviour here into a failure.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/create_device.h"
#include "tests/effects/effect_test_helpers.h"

namespace {

TEST(HostileParameters, EveryEffectSurvivesAnyValueOnAnyIndex) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -1.0f, 2.0f, 0.0f, 1.0f, 0.5f};
    GlobalsGuard globals;
    for (int32_t code = 3; code <= 8; ++code) {
        const std::unique_ptr<Device> device = CreateDevice(code);
        ASSERT_NE(device, nullptr);
        for (int32_t index = -1; index <= device->parameterCount; ++index) {
            for (float value : values) {
                SCOPED_TRACE(testing::Message() << "type " << code << " index " << index << " value " << value);
                device->SetParameter(index, value);
                (void)device->GetParameter(index);
                Channels channels(64);
                for (size_t i = 0; i < 64; ++i) {
                    for (size_t c = 0; c < 4; ++c) channels[c][i] = float(i % 7) * 0.3f - 0.9f;
                }
                const Channels before = channels;
                ProcessInPieces(*device, channels, {5, 0, 13});
                ASSERT_EQ(channels[2], before.data[2]);
                ASSERT_EQ(channels[3], before.data[3]);
            }
            // Back to a sane value so the next index starts from a working device.
            device->SetParameter(index, 0.5f);
        }
    }
}

}  // namespace
