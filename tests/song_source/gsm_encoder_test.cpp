// Recordings encoded by the build, heard through the sampler that plays them.
#include "tools/song_source/gsm_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "instruments/gsm_sampler.h"
#include "tests/song_source/source_test_helpers.h"

namespace {

using source_test::Build;
using source_test::Decode;

template <typename T>
T Get(const std::vector<uint8_t>& bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sampler block a one-sampler song holds.
std::vector<uint8_t> SamplerBlock(const std::string& wav) {
    const source_test::Built built =
        Build("tempo 120\nlength 1 s\ntrack a\n  device sampler\n    sample = x.wav\n", {{"x.wav", ReadFixture(wav)}});
    EXPECT_TRUE(built.ok) << built.Where();
    return Decode(built.bytes).tracks.at(0).devices.at(0).state;
}

TEST(GsmEncoder, AverageBytesPerSecondRoundsDown) {
    EXPECT_EQ(GsmEncoder::AverageBytesPerSecond(44100), 8957u);  // 8957.8125
    EXPECT_EQ(GsmEncoder::AverageBytesPerSecond(8000), 1625u);
    EXPECT_EQ(GsmEncoder::AverageBytesPerSecond(22050), 4478u);
}

// A PCM recording becomes the sampler block: N, U = the PCM byte count, the
// GSM wave format record, whole 65-byte blocks, the total N + 2 + 30; the
// sampler decodes it back to the sound, padded to whole blocks.
TEST(GsmEncoder, PcmRecordingPlaysBackThroughTheSampler) {
    constexpr int32_t kSamples = 2000;  // 6.25 blocks: padded to 7
    const std::vector<int16_t> pcm = source_test::Sine(kSamples, 22050.0, 300.0, 0.5);
    const source_test::Built built = Build("tempo 120\nlength 1 s\ntrack a\n  device sampler\n    sample = x.wav\n",
                                           {{"x.wav", WavFile::PcmFile(22050, pcm)}});
    ASSERT_TRUE(built.ok) << built.Where();
    const std::vector<uint8_t> block = Decode(built.bytes).tracks.at(0).devices.at(0).state;
    ASSERT_EQ(block.size(), size_t(7 * 65 + 2 + 30));
    EXPECT_EQ(Get<int32_t>(block, 0), 7 * 65);
    EXPECT_EQ(Get<int32_t>(block, 4), 2 * kSamples);
    const uint8_t format[20] = {49, 0, 1, 0, 0x22, 0x56, 0, 0, 0x7E, 0x11, 0, 0, 65, 0, 0, 0, 2, 0, 0x40, 0x01};
    EXPECT_EQ(std::memcmp(block.data() + 8, format, sizeof format), 0);  // 22050 Hz, 4478 bytes/s, 320 per block
    EXPECT_EQ(Get<int32_t>(block, block.size() - 4), int32_t(block.size()));

    GsmSampler sampler;
    sampler.LoadState(block.data(), int32_t(block.size()));
    ASSERT_EQ(sampler.sampleCount, 7 * 320);
    // GSM is lossy: the decoded tone follows the original closely (the codec
    // adds no delay), and the padding decodes to near silence.
    double signal = 0.0;
    double error = 0.0;
    for (int32_t i = 0; i < kSamples; ++i) {
        const double original = pcm[size_t(i)] / 32768.0;
        const double decoded = sampler.samples[size_t(i)];
        signal += original * original;
        error += (decoded - original) * (decoded - original);
    }
    EXPECT_GT(10.0 * std::log10(signal / error), 10.0) << "SNR";
    double tail = 0.0;
    for (int32_t i = kSamples + 160; i < sampler.sampleCount; ++i)
        tail = std::max(tail, std::abs(double(sampler.samples[size_t(i)])));
    EXPECT_LT(tail, 0.05);
}

// One encoder state runs through the whole recording: encoding the second
// half on its own gives other bytes than the same half encoded after the first.
TEST(GsmEncoder, OneStateThroughTheRecording) {
    const std::vector<int16_t> pcm = source_test::Sine(1280, 8000.0, 200.0, 0.5);
    const std::vector<uint8_t> whole = GsmEncoder::Encode(pcm);
    const std::vector<uint8_t> second = GsmEncoder::Encode(std::span(pcm).subspan(640));
    ASSERT_EQ(whole.size(), size_t(4 * 65));
    ASSERT_EQ(second.size(), size_t(2 * 65));
    EXPECT_FALSE(std::equal(second.begin(), second.end(), whole.begin() + 2 * 65));
    // And the encoder is deterministic.
    EXPECT_EQ(GsmEncoder::Encode(pcm), whole);
}

// A recording that is already GSM is copied as it is: its own format record
// (the fixture states 8958 bytes per second), its blocks, and U from its
// fact chunk (3087 samples).
TEST(GsmEncoder, GsmRecordingIsCopiedAsItIs) {
    const std::vector<uint8_t> file = ReadFixture("gsm/sweep_noise.wav");
    const std::vector<uint8_t> block = SamplerBlock("gsm/sweep_noise.wav");
    ASSERT_EQ(block.size(), size_t(650 + 2 + 30));
    EXPECT_EQ(Get<int32_t>(block, 0), 650);
    EXPECT_EQ(Get<int32_t>(block, 4), 2 * 3087);
    EXPECT_EQ(std::memcmp(block.data() + 8, file.data() + 20, 20), 0);    // the fmt chunk's body
    EXPECT_EQ(std::memcmp(block.data() + 28, file.data() + 60, 650), 0);  // the data chunk's body
    EXPECT_EQ(Get<int32_t>(block, 678), 682);
}

}  // namespace
