// The memory figure of an instrument bounds what the system's heap really
// gives it: its voices are allocated one by one, and a voice aligned to
// cache lines costs the heap more than its size.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devices/device_type.h"
#include "engine/create_device.h"
#include "song_file/device_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// What the heap has taken from the system: its arena and its mapped blocks.
int64_t HeapFromSystem() {
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.arena) + int64_t(info.hblkhd);
}
#endif

TEST(InstrumentMemory, TheFigureBoundsWhatTheHeapGivesManyInstruments) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "reads the C library's heap statistics";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's heap is not the program's";
#else
    constexpr int32_t kCount = 500;
    constexpr int64_t kArenaStep = 256 << 10;  // the arena grows by 128 KiB or more at a time
    // All are kept till the end, so that none is built where others were.
    // (A sampler builds its voices with its recording.)
    std::vector<std::unique_ptr<Device> > devices;
    devices.reserve(2 * kCount);
    for (const DeviceType type : {DeviceType::FmSynth, DeviceType::SubtractiveSynth}) {
        SCOPED_TRACE(int(type));
        const int64_t figure = DeviceMemory::Of(type, {}, 44100, 120, 0, 0).bytes;
        const int64_t before = HeapFromSystem();
        for (int32_t d = 0; d < kCount; ++d) devices.push_back(CreateDevice(int32_t(type)));
        const int64_t taken = HeapFromSystem() - before;
        EXPECT_GE(kCount * figure + kArenaStep, taken);
        EXPECT_LE(kCount * figure, taken + taken / 20);  // and not a wild bound
    }
#endif
}

}  // namespace
