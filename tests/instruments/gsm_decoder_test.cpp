/*
 * Checks GsmDecoder against a committed recording and an independently decoded copy of it. It
 * confirms the fixture's shape, then compares a full decode sample by sample. It then feeds in
 * cut-short inputs, where only whole 65-byte blocks become samples, 320 per block.
 */
#include "instruments/gsm_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "gsm_fixture.h"

namespace {

TEST(GsmDecoder, FixtureIsWhatWeThinkItIs) {
    const GsmFixture fixture = GsmFixture::Load();
    ASSERT_EQ(fixture.format.size(), 20u);
    EXPECT_EQ(fixture.format[0], 49);   // format tag
    EXPECT_EQ(fixture.format[12], 65);  // block alignment
    EXPECT_EQ(fixture.data.size(), 650u);
    EXPECT_EQ(fixture.expected.size(), 3200u);
}

TEST(GsmDecoder, DecodesTheFixtureBitForBit) {
    const GsmFixture fixture = GsmFixture::Load();
    const std::vector<int16_t> pcm = GsmDecoder::Decode(fixture.data.data(), int32_t(fixture.data.size()));
    ASSERT_EQ(pcm.size(), fixture.expected.size());
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], fixture.expected[i]) << "sample " << i;
}

TEST(GsmDecoder, DropsATrailingPartialBlock) {
    const GsmFixture fixture = GsmFixture::Load();
    // The sizes are: empty; one byte short of a block; exactly one block; three blocks and 40
    // bytes; and four blocks less a byte. The last two both keep three blocks, so size / 65 * 320
    // gives 960 samples.
    for (int32_t size : {0, 64, 65, 3 * 65 + 40, 4 * 65 - 1}) {
        SCOPED_TRACE(size);
        // Exactly size bytes on the heap, so reading past them is caught.
        const std::vector<uint8_t> data(fixture.data.begin(), fixture.data.begin() + size);
        const std::vector<int16_t> pcm = GsmDecoder::Decode(data.data(), size);
        ASSERT_EQ(pcm.size(), size_t(size / 65 * 320));
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), fixture.expected.begin()));
    }
}

TEST(GsmDecoder, LengthCountsWholeBlocksOnly) {
    // A negative size gives 0. 11505 bytes is 177 blocks, or 56640 samples. INT32_MAX bytes would
    // hold 33038209 blocks, and their samples do not fit in int32, so the expected count is
    // 6710886 * 320 = 2147483520, the largest multiple of 320 that fits.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0}, {-65, 0}, {64, 0}, {65, 320}, {129, 320}, {130, 640}, {11505, 56640}, {INT32_MAX, 6710886 * 320},
    };
    for (const auto& [size, samples] : cases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(GsmDecoder::DecodedLength(size), samples);
    }
}

}  // namespace
