// The ring without a device: Pull stands in for the device's callback.
#include "app/looping_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Pull(LoopingBuffer& ring, int32_t bytes) {
    std::vector<uint8_t> out(size_t(bytes), 0xee);
    ring.Pull(out.data(), bytes);
    return out;
}

// Writes `bytes` bytes of `value` from offset, as the render thread does.
void Write(LoopingBuffer& ring, int32_t offset, int32_t bytes, uint8_t value) {
    LoopingBuffer::Region first, second;
    ring.Lock(offset, bytes, &first, &second);
    std::memset(first.data, value, size_t(first.bytes));
    if (second.bytes != 0) std::memset(second.data, value, size_t(second.bytes));
    ring.Unlock(first, second);
}

std::vector<uint8_t> Bytes(int32_t count, uint8_t value) { return std::vector<uint8_t>(size_t(count), value); }

// count1 bytes of value1, then count2 of value2.
std::vector<uint8_t> Bytes(int32_t count1, uint8_t value1, int32_t count2, uint8_t value2) {
    std::vector<uint8_t> bytes(size_t(count1 + count2), value2);
    std::fill_n(bytes.begin(), count1, value1);
    return bytes;
}

TEST(LoopingBuffer, LockSplitsARangeThatRunsPastTheEnd) {
    struct Case {
        int32_t offset, bytes;
        int32_t firstOffset, firstBytes, secondBytes;
    };
    const Case cases[] = {
        {0, 12, 0, 12, 0},  {28, 12, 28, 12, 0},  // up to the very end: one region
        {32, 12, 32, 8, 4}, {36, 40, 36, 4, 36},  // a whole ring from near the end
        {44, 8, 4, 8, 0},   {8, 0, 8, 0, 0},
    };
    LoopingBuffer ring(40);
    LoopingBuffer::Region whole, none;
    ring.Lock(0, 40, &whole, &none);
    ring.Unlock({}, {});
    const auto* base = static_cast<uint8_t*>(whole.data);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.bytes << " bytes");
        LoopingBuffer::Region first, second;
        ring.Lock(c.offset, c.bytes, &first, &second);
        EXPECT_EQ(static_cast<uint8_t*>(first.data) - base, c.firstOffset);
        EXPECT_EQ(first.bytes, c.firstBytes);
        EXPECT_EQ(second.bytes, c.secondBytes);
        if (c.secondBytes != 0) {
            EXPECT_EQ(second.data, whole.data);
        }
    }
}

TEST(LoopingBuffer, PlaysItsSilenceThenWhatWasWrittenOneRingLater) {
    LoopingBuffer ring(16);
    EXPECT_EQ(Pull(ring, 8), Bytes(8, 0));
    EXPECT_EQ(ring.GetCurrentPosition(), 8);
    Write(ring, 0, 8, 0x11);  // behind the cursor: heard on the next pass
    EXPECT_EQ(Pull(ring, 8), Bytes(8, 0));
    EXPECT_EQ(ring.GetCurrentPosition(), 0);
    Write(ring, 8, 8, 0x22);
    EXPECT_EQ(Pull(ring, 12), Bytes(8, 0x11, 4, 0x22));
    EXPECT_EQ(ring.GetCurrentPosition(), 12);
    EXPECT_EQ(ring.FellBehindCount(), 0);
}

// The cursor outruns the writer: silence instead of last pass's audio,
// counted once per episode, and the writer's late data is heard on the
// cursor's next pass, as with a hardware ring.
TEST(LoopingBuffer, CountsFallingBehindAndNeverReplaysStaleAudio) {
    LoopingBuffer ring(16);
    Pull(ring, 8);
    Write(ring, 0, 8, 0xaa);
    Pull(ring, 8);
    Write(ring, 8, 8, 0xbb);
    EXPECT_EQ(Pull(ring, 16), Bytes(8, 0xaa, 8, 0xbb));
    EXPECT_EQ(ring.FellBehindCount(), 0);

    EXPECT_EQ(Pull(ring, 4), Bytes(4, 0));  // nothing was refilled in time
    EXPECT_EQ(Pull(ring, 4), Bytes(4, 0));
    EXPECT_EQ(ring.FellBehindCount(), 1);
    EXPECT_EQ(ring.GetCurrentPosition(), 8);

    Write(ring, 0, 8, 0xcc);                // late: lands behind the cursor
    EXPECT_EQ(Pull(ring, 8), Bytes(8, 0));  // 0xbb was a pass old
    EXPECT_EQ(Pull(ring, 8), Bytes(8, 0xcc));
    EXPECT_EQ(ring.FellBehindCount(), 1);
    Pull(ring, 4);
    EXPECT_EQ(ring.FellBehindCount(), 2);
}

}  // namespace
