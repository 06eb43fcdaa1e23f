// Each device type's parameter descriptions against the device itself: the
// counts agree, and the values a device keeps as they come survive every
// bit pattern, NaN payloads and signalling NaNs included.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/device_types.h"
#include "engine/create_device.h"
#include "tests/support/globals_guard.h"

namespace {

float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(DeviceParameters, OneDescriptionPerParameterWithADistinctName) {
    GlobalsGuard globals;
    const int32_t expected[kDeviceTypeCount] = {24, 40, 0, 5, 13, 3, 9, 7, 5};
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        SCOPED_TRACE(kDeviceTypes[size_t(type)].name);
        const std::unique_ptr<Device> device = CreateDevice(type);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->parameterCount, expected[type]);
        EXPECT_EQ(int32_t(DeviceParameters(type).size()), expected[type]);
        std::set<std::string> names;
        for (const ParameterDescription& entry : DeviceParameters(type)) {
            EXPECT_TRUE(names.insert(std::string(entry.name)).second) << entry.name;
            if (!entry.alsoName.empty()) {
                EXPECT_TRUE(names.insert(std::string(entry.alsoName)).second) << entry.alsoName;
            }
        }
    }
    EXPECT_TRUE(DeviceParameters(-1).empty());
    EXPECT_TRUE(DeviceParameters(kDeviceTypeCount).empty());
}

TEST(DeviceParameters, KeptValuesSurviveEveryBitPattern) {
    GlobalsGuard globals;
    const uint32_t patterns[] = {
        0x7f800001u,  // signalling NaN
        0xffa00005u,  // negative signalling NaN
        0x7fc12345u,  // quiet NaN with a payload
        0x80000000u,  // -0
        0x00000001u,  // the smallest subnormal
        0xff800000u,  // -infinity
        0x7f7fffffu,  // the largest float
    };
    int32_t kept = 0;
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) {
        const std::unique_ptr<Device> device = CreateDevice(type);
        const std::span<const ParameterDescription> table = DeviceParameters(type);
        for (size_t i = 0; i < table.size(); ++i) {
            if (!table[i].keptNormalised) continue;
            ++kept;
            for (const uint32_t bits : patterns) {
                device->SetParameter(int32_t(i), FromBits(bits));
                EXPECT_EQ(Bits(device->GetParameter(int32_t(i))), bits)
                    << kDeviceTypes[size_t(type)].name << " " << table[i].name << " " << std::hex << bits;
            }
        }
    }
    EXPECT_GT(kept, 40);  // levels, mixes, tunings: most parameters
}

}  // namespace
