/*
 * Tests GsmSampler through its saved-state block. The fixture builds a block from the committed
 * recording, LoadState decodes it to float samples, and SaveState must hand back the same bytes. A
 * malformed block must load nothing and must leave any earlier recording in place. CheckBlock must
 * name each fault it finds. Played through Play, a note must output the decoded sound exactly
 * once, on both channels, whatever its pitch, velocity or release.
 */
#include "instruments/gsm_sampler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gsm_fixture.h"
#include "instrument_test_helpers.h"
#include "instruments/gsm_voice.h"

namespace {

class GsmSamplerTest : public ::testing::Test {
protected:
    // Every test starts with a sampler loaded from the whole 650-byte recording, a block of 682
    // bytes.
    void SetUp() override {
        block = fixture.Block();
        loaded.LoadState(block.data(), int32_t(block.size()));
    }

    // The decoded sound as floats, worked out from the independent decode.
    float Expected(int32_t i) const { return float(fixture.expected[size_t(i)]) / 32768.0f; }

    // Members are built in order, so the globals are reset before the fixture loads. They are
    // destroyed last, so they are reset again after the sampler is gone.
    GlobalsGuard globals;
    const GsmFixture fixture = GsmFixture::Load();
    std::vector<uint8_t> block;
    GsmSampler loaded;
};

TEST_F(GsmSamplerTest, LoadingDecodesTheRecordingToFloats) {
    ASSERT_EQ(loaded.sampleCount, 3200);
    for (int32_t i = 0; i < loaded.sampleCount; ++i) ASSERT_EQ(loaded.samples[size_t(i)], Expected(i)) << i;
    EXPECT_EQ(loaded.compressedSize, 650);
    EXPECT_EQ(loaded.uncompressedSize, 6174);
}

// The block claims only 2 uncompressed bytes, yet all 650 compressed bytes still decode to 3200
// samples. The sample count follows the compressed data, not this field.
TEST_F(GsmSamplerTest, DecodingIgnoresATooSmallUncompressedSize) {
    const std::vector<uint8_t> small = fixture.Block(650, 2);
    GsmSampler sampler;
    sampler.LoadState(small.data(), int32_t(small.size()));
    EXPECT_EQ(sampler.sampleCount, 3200);
    EXPECT_EQ(sampler.samples[3199], Expected(3199));
}

TEST_F(GsmSamplerTest, SaveStateReturnsTheLoadedBlock) {
    // A sampler that never loaded saves 0 bytes and leaves the output pointer unchanged. The
    // pointer is aimed at the sampler only to have a non-null value to watch.
    GsmSampler empty;
    const uint8_t* untouched = reinterpret_cast<const uint8_t*>(&empty);
    const uint8_t* out = untouched;
    EXPECT_EQ(empty.SaveState(&out), 0);
    EXPECT_EQ(out, untouched);

    // Saving twice in a row must give the same bytes both times.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(loaded.SaveState(&out), int32_t(block.size()));
        EXPECT_EQ(std::vector<uint8_t>(out, out + block.size()), block);
    }
    // An empty recording is still a recording.
    const std::vector<uint8_t> none = fixture.Block(0);
    GsmSampler silent;
    silent.LoadState(none.data(), int32_t(none.size()));
    EXPECT_EQ(silent.sampleCount, 0);
    // 32 bytes = 8 header bytes + 20 format bytes + no data + 4 bytes for the total.
    ASSERT_EQ(silent.SaveState(&out), 32);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 32), none);
}

TEST_F(GsmSamplerTest, KeepsOnlyWholeBlocksOfAnUnevenRecording) {
    // 3 * 65 + 40 = 235 data bytes. The three whole blocks decode to 960 samples, but SaveState
    // still returns the block exactly as it was loaded, including the 40 leftover bytes.
    const std::vector<uint8_t> uneven = fixture.Block(3 * 65 + 40);
    GsmSampler sampler;
    sampler.LoadState(uneven.data(), int32_t(uneven.size()));
    EXPECT_EQ(sampler.sampleCount, 960);
    const uint8_t* out = nullptr;
    ASSERT_EQ(sampler.SaveState(&out), int32_t(uneven.size()));
    EXPECT_EQ(std::vector<uint8_t>(out, out + uneven.size()), uneven);
}

// A block that does not hold what its header announces loads nothing. Each
// case sits in a buffer of exactly its size, so a read past it is caught.
TEST_F(GsmSamplerTest, BlocksThatDoNotHoldTheirHeaderAreIgnored) {
    // Each lambda copies the good block and overwrites one field with native-endian bytes, so
    // every other byte stays valid.
    auto withInt = [&](size_t at, int32_t value) {
        std::vector<uint8_t> b = block;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    auto withShort = [&](size_t at, uint16_t value) {
        std::vector<uint8_t> b = block;
        std::memcpy(&b[at], &value, 2);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The cases cut the block at several points inside the header and format record, and set the
    // extra-size field at byte 24 far past the block. The data size is set to -65, to 715 (65
    // bytes beyond the 650 held) and to the largest int32.
    const std::vector<Case> cases = {
        {"1 byte", {block.begin(), block.begin() + 1}},
        {"25 bytes", {block.begin(), block.begin() + 25}},
        {"26 bytes", {block.begin(), block.begin() + 26}},
        {"29 bytes", {block.begin(), block.begin() + 29}},
        {"no room for the total", {block.begin(), block.end() - 1}},
        {"huge extra size", withShort(24, 60000)},
        {"negative compressed size", withInt(0, -65)},
        {"compressed size past the block", withInt(0, 715)},
        {"largest compressed size", withInt(0, INT32_MAX)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsmSampler sampler;
        sampler.LoadState(c.bytes.data(), int32_t(c.bytes.size()));
        EXPECT_EQ(sampler.sampleCount, 0);
        const uint8_t* out = nullptr;
        EXPECT_EQ(sampler.SaveState(&out), 0);
        // Over a loaded recording, the recording stays.
        GsmSampler keeper;
        keeper.LoadState(block.data(), int32_t(block.size()));
        keeper.LoadState(c.bytes.data(), int32_t(c.bytes.size()));
        EXPECT_EQ(keeper.sampleCount, 3200);
    }
    GsmSampler sampler;
    // A null pointer and a negative size are ignored as well.
    sampler.LoadState(nullptr, 0);
    sampler.LoadState(block.data(), -5);
    EXPECT_EQ(sampler.sampleCount, 0);
}

// The note starts at sample 10, so samples 10 to 3209 are the decoded sound and all others are
// silent. By the end the only voice has stopped by itself.
TEST_F(GsmSamplerTest, ANotePlaysTheWholeSampleOnBothChannels) {
    const Stereo out = Play(loaded, {{10, true, 60}}, 3500);
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(out.left[size_t(i)], 0.0f) << i;
    for (int32_t i = 0; i < 3200; ++i) ASSERT_EQ(out.left[size_t(10 + i)], Expected(i)) << i;
    for (int32_t i = 3210; i < 3500; ++i) ASSERT_EQ(out.left[size_t(i)], 0.0f) << i;
    EXPECT_EQ(FirstDifference(out.left, out.right), -1);
    EXPECT_FALSE(loaded.voices[0]->sounding);
}

// The second note does not cut off the first. Each output sample is the exact float sum of the two
// copies, offset by 100 samples.
TEST_F(GsmSamplerTest, OverlappingNotesAdd) {
    const Stereo out = Play(loaded, {{0, true, 60}, {100, true, 60}}, 3400);
    for (int32_t i = 0; i < 3300; ++i) {
        const float first = i < 3200 ? Expected(i) : 0.0f;
        const float second = i >= 100 ? Expected(i - 100) : 0.0f;
        ASSERT_EQ(out.left[size_t(i)], first + second) << i;
    }
}

// Neither a note-off at sample 500 nor AllNotesOff after 1000 samples changes a single sample:
// either way the recording plays out to its end.
TEST_F(GsmSamplerTest, ReleasesDoNotShortenTheSample) {
    const Stereo whole = Play(loaded, {{0, true, 60}}, 3300);
    GsmSampler released;
    released.LoadState(block.data(), int32_t(block.size()));
    const Stereo noteOff = Play(released, {{0, true, 60}, {500, false, 60}}, 3300);
    EXPECT_EQ(FirstDifference(noteOff.left, whole.left), -1);

    GsmSampler stopped;
    stopped.LoadState(block.data(), int32_t(block.size()));
    Stereo first = Play(stopped, {{0, true, 60}}, 1000);
    stopped.AllNotesOff();
    const Stereo rest = Play(stopped, {}, 2300);
    first.left.insert(first.left.end(), rest.left.begin(), rest.left.end());
    EXPECT_EQ(FirstDifference(first.left, whole.left), -1);
}

// Note 20 at velocity 1 and note 100 at velocity 127 render identical output. Separate samplers
// are used so that no voice state carries over from one render to the other.
TEST_F(GsmSamplerTest, PitchAndVelocityChangeNothing) {
    const Stereo low = Play(loaded, {{0, true, 20, 1}}, 3300);
    GsmSampler other;
    other.LoadState(block.data(), int32_t(block.size()));
    const Stereo high = Play(other, {{0, true, 100, 127}}, 3300);
    EXPECT_EQ(FirstDifference(low.left, high.left), -1);
    EXPECT_EQ(FirstDifference(low.right, high.right), -1);
}

// After 1000 samples the voice is past sample 960, the end of the shorter recording loaded
// mid-note. The next 100 samples are therefore silent, and the voice has stopped.
TEST_F(GsmSamplerTest, AReloadEndsPlayingVoicesAtTheNewEnd) {
    Play(loaded, {{0, true, 60}}, 1000);
    const std::vector<uint8_t> shorter = fixture.Block(3 * 65);  // 960 samples
    loaded.LoadState(shorter.data(), int32_t(shorter.size()));
    const Stereo after = Play(loaded, {}, 100);
    EXPECT_EQ(Peak(after.left, 0, 100), 0.0);
    EXPECT_FALSE(loaded.voices[0]->sounding);
}

// With no recording, a note gives silence, and the voice has stopped within the first block.
TEST_F(GsmSamplerTest, AnEmptySamplerIsSilentAndEndsItsNotesAtOnce) {
    GsmSampler empty;
    const Stereo out = Play(empty, {{0, true, 60}}, 100);
    EXPECT_EQ(Peak(out.left, 0, 100), 0.0);
    EXPECT_FALSE(empty.voices[0]->sounding);
}

// Every index, in range or not, reads back 0 after being set. These attempts leave the saved state
// byte for byte as loaded.
TEST_F(GsmSamplerTest, HasNoParameters) {
    EXPECT_EQ(loaded.parameterCount, 0);
    for (int32_t index : {-1, 0, 1, 23, 39, 1000}) {
        SCOPED_TRACE(index);
        loaded.SetParameter(index, 0.7f);
        EXPECT_EQ(loaded.GetParameter(index), 0.0f);
    }
    EXPECT_EQ(loaded.voiceCount, 1);
    const uint8_t* out = nullptr;
    ASSERT_EQ(loaded.SaveState(&out), int32_t(block.size()));
    EXPECT_EQ(std::vector<uint8_t>(out, out + block.size()), block);
}

// CheckBlock returns null for a good block, for no block at all and for an empty recording. For
// any other fault it returns a message, and the cases match part of its text.
TEST_F(GsmSamplerTest, CheckBlockAcceptsWellFormedBlocksAndNamesTheFault) {
    auto edited = [&](size_t at, const void* value, size_t size) {
        std::vector<uint8_t> b = block;
        std::memcpy(&b[at], value, size);
        return b;
    };
    // 715 is 65 bytes more than the 650 the block holds. 681 is one less than the block's true
    // total of 682.
    const int32_t negative = -65, tooBig = 715, wrongTotal = 681;
    const uint16_t pcm = 1, stereo = 2, align = 64, hugeExtra = 60000;
    std::vector<uint8_t> padded = block;
    padded.push_back(0);
    std::vector<uint8_t> notWhole = fixture.Block(100);

    EXPECT_EQ(GsmSampler::CheckBlock(block.data(), int32_t(block.size())), nullptr);
    EXPECT_EQ(GsmSampler::CheckBlock(nullptr, 0), nullptr);
    const std::vector<uint8_t> emptyRecording = fixture.Block(0);
    EXPECT_EQ(GsmSampler::CheckBlock(emptyRecording.data(), int32_t(emptyRecording.size())), nullptr);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // CheckBlock is stricter than LoadState. It refuses a spare byte, a different format tag,
    // channel count or alignment (bytes 8, 10 and 20, which are offsets 0, 2 and 12 of the format
    // record), and data that is not a whole number of 65-byte blocks. LoadState accepts a 235-byte
    // recording, but 100 bytes is refused here.
    const std::vector<Case> cases = {
        {"29 bytes", {block.begin(), block.begin() + 29}, "shorter"},
        {"huge extra size", edited(24, &hugeExtra, 2), "extra format bytes"},
        {"negative compressed size", edited(0, &negative, 4), "negative"},
        {"compressed size past the block", edited(0, &tooBig, 4), "does not match"},
        {"a byte too many", padded, "does not match"},
        {"PCM format", edited(8, &pcm, 2), "format tag"},
        {"stereo", edited(10, &stereo, 2), "mono"},
        {"64-byte blocks", edited(20, &align, 2), "alignment"},
        {"100 bytes of data", notWhole, "65-byte blocks"},
        {"wrong total", edited(block.size() - 4, &wrongTotal, 4), "total size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* reason = GsmSampler::CheckBlock(c.bytes.data(), int32_t(c.bytes.size()));
        ASSERT_NE(reason, nullptr);
        EXPECT_THAT(reason, ::testing::HasSubstr(c.reason));
    }
    // A negative size is refused, while a null pointer with size 0 passes.
    EXPECT_NE(GsmSampler::CheckBlock(block.data(), -1), nullptr);
}

}  // namespace
