// The sampler's saved-state block: built and taken apart by the one
// description of its layout, checked against blocks written out by hand.
#include "instruments/gsm_sampler_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/song_bytes.h"

namespace {

using test::Bytes;

// The wave format record of test::SamplerBlock: its bytes 8..27.
Bytes FormatRecordOf(const Bytes& block) { return Bytes(block.begin() + 8, block.begin() + 28); }

TEST(GsmSamplerBlock, BuildWritesTheLayoutByteForByte) {
    for (const int32_t blocks : {0, 1, 3}) {
        SCOPED_TRACE(blocks);
        const Bytes expected = test::SamplerBlock(blocks, 1900);
        const Bytes compressed(expected.begin() + 28, expected.end() - 4);
        const Bytes built = GsmSamplerBlock::Build(FormatRecordOf(expected), 1900, compressed);
        EXPECT_EQ(built, expected);
        EXPECT_EQ(GsmSamplerBlock::Size(20, int64_t(compressed.size())), int64_t(expected.size()));
        EXPECT_EQ(GsmSamplerBlock::Check(built.data(), int32_t(built.size())), nullptr);
    }
}

TEST(GsmSamplerBlock, PartsPointIntoTheBlock) {
    const Bytes block = test::SamplerBlock(2, 1280);  // 130 bytes of data, 164 in all
    const auto parts = GsmSamplerBlock::Parts(block.data(), int32_t(block.size()));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->compressedSize, 130);
    EXPECT_EQ(parts->uncompressedSize, 1280);
    EXPECT_EQ(parts->formatRecord.data(), block.data() + 8);
    EXPECT_EQ(parts->formatRecord.size(), 20u);  // 18 and the two extra bytes
    EXPECT_EQ(parts->compressed.data(), block.data() + 28);
    EXPECT_EQ(parts->compressed.size(), 130u);
}

TEST(GsmSamplerBlock, PartsRefuseBlocksShorterThanTheirHeaderSays) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Bytes block = test::SamplerBlock(2, 1280);
    Bytes negative = block;
    negative[3] = 0x80;  // N < 0
    Bytes longData = block;
    longData[0] = 131;  // N one past what the block holds
    Bytes longExtra = block;
    longExtra[24] = 200;  // E past the end
    const Case cases[] = {
        {"empty", {}},
        {"29 bytes", Bytes(block.begin(), block.begin() + 29)},
        {"negative compressed size", negative},
        {"data past the end", longData},
        {"extra bytes past the end", longExtra},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(GsmSamplerBlock::Parts(c.bytes.data(), int32_t(c.bytes.size())).has_value());
    }
    // Room to spare is allowed: the loader reads what the header says.
    Bytes padded = block;
    padded.push_back(0);
    EXPECT_TRUE(GsmSamplerBlock::Parts(padded.data(), int32_t(padded.size())).has_value());
}

}  // namespace
