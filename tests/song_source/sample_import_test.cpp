// Recordings in other WAV forms than 16-bit mono: converted for the sampler
// (mixed to mono, resampled, dithered), each conversion said in a note.
#include "tools/song_source/sample_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/song_source/source_test_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A WAV file: format tag, channels, rate, bits, and the data as it stands.
Bytes Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
    Bytes wav = {'R', 'I', 'F', 'F'};
    Put32(wav, uint32_t(36 + data.size()));
    for (const char c : std::string("WAVEfmt ")) wav.push_back(uint8_t(c));
    Put32(wav, 16);
    Put16(wav, tag);
    Put16(wav, channels);
    Put32(wav, rate);
    Put32(wav, rate * channels * bits / 8);
    Put16(wav, uint16_t(channels * bits / 8));
    Put16(wav, bits);
    for (const char c : std::string("data")) wav.push_back(uint8_t(c));
    Put32(wav, uint32_t(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());
    return wav;
}

// 16-bit values of a decaying tone that are multiples of 256, so that 8-bit
// and 24-bit files can hold them exactly too.
std::vector<int16_t> Tone(int32_t count) {
    std::vector<int16_t> values;
    for (int32_t i = 0; i < count; ++i) {
        values.push_back(int16_t(256 * std::lround(100.0 * std::exp(-i / 3000.0) * std::sin(i * 0.07))));
    }
    return values;
}

struct Outcome {
    source_test::Built built;
    std::vector<std::string> notes;
};

Outcome BuildWith(const Bytes& wav, const std::string& settings = "") {
    Outcome outcome;
    source_test::Built& built = outcome.built;
    std::vector<SourceError> messages;
    auto read = [&](const std::string&, std::vector<uint8_t>* bytes, std::string*) {
        *bytes = wav;
        return true;
    };
    built.ok = SongCompiler::Build(
        "tempo 120\nlength 1 bars\ntrack a\n  device sampler\n    sample = s.wav\n" + settings + "  event 1:1 on C4\n",
        "", read, &built.bytes, &built.error, &messages);
    for (const SourceError& m : messages) outcome.notes.push_back(m.message);
    EXPECT_TRUE(built.ok) << built.Where();
    return outcome;
}

// The 16-bit mono file the others are compared with, at the song's rate.
Bytes Reference(const std::vector<int16_t>& values) { return WavFile::PcmFile(44100, values); }

TEST(SampleImport, ExactFormsGiveTheBytesOfThe16BitMonoFile) {
    const std::vector<int16_t> tone = Tone(5000);
    const Outcome reference = BuildWith(Reference(tone));
    EXPECT_EQ(reference.notes, std::vector<std::string>{});

    Bytes stereo, eight, twentyFour, float32;
    for (const int16_t v : tone) {
        Put16(stereo, uint16_t(v));
        Put16(stereo, uint16_t(v));
        eight.push_back(uint8_t(v / 256 + 128));  // unsigned, 128 is 0
        twentyFour.push_back(0);
        Put16(twentyFour, uint16_t(v));
        float f = float(v / 32768.0);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        Put32(float32, bits);
    }
    struct Case {
        const char* name;
        Bytes wav;
        std::string note;
    };
    const Case cases[] = {
        {"stereo, both sides alike", Wav(1, 2, 44100, 16, stereo),
         "note: the sample \"s.wav\" is 16-bit 2-channel at 44100 Hz: mixed 2 channels to mono"},
        {"8-bit", Wav(1, 1, 44100, 8, eight), "note: the sample \"s.wav\" is 8-bit mono at 44100 Hz"},
        {"24-bit", Wav(1, 1, 44100, 24, twentyFour), "note: the sample \"s.wav\" is 24-bit mono at 44100 Hz"},
        {"float", Wav(3, 1, 44100, 32, float32), "note: the sample \"s.wav\" is 32-bit float mono at 44100 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = BuildWith(c.wav);
        EXPECT_TRUE(outcome.built.bytes == reference.built.bytes);
        EXPECT_EQ(outcome.notes, std::vector<std::string>{c.note});  // nothing dithered or resampled
    }
}

TEST(SampleImport, OtherRatesAreResampledOnlyWhenAsked) {
    const std::vector<int16_t> tone = Tone(4000);
    const Bytes low = WavFile::PcmFile(22050, tone);
    const Outcome asItIs = BuildWith(low);
    ASSERT_EQ(asItIs.notes.size(), 1u);
    EXPECT_EQ(asItIs.notes[0],
              "note: the sample \"s.wav\" is at 22050 Hz and plays at the song's 44100 Hz, so faster or slower; "
              "\"resample = on\" converts it");
    const Outcome resampled = BuildWith(low, "    resample = on\n");
    ASSERT_EQ(resampled.notes.size(), 1u);
    EXPECT_EQ(resampled.notes[0],
              "note: the sample \"s.wav\" is 16-bit mono at 22050 Hz: resampled from 22050 to 44100 Hz, dithered to "
              "16 bits");
    // Twice the samples, at the song's rate, the same every time.
    const SongModel song = source_test::Decode(resampled.built.bytes);
    const std::vector<uint8_t>& block = song.tracks.at(0).devices.at(0).state;
    int32_t uncompressed = 0;
    uint32_t rate = 0;
    std::memcpy(&uncompressed, block.data() + 4, 4);
    std::memcpy(&rate, block.data() + 12, 4);
    EXPECT_NEAR(uncompressed / 2, 8000, 2);
    EXPECT_EQ(rate, 44100u);
    EXPECT_TRUE(BuildWith(low, "    resample = on\n").built.bytes == resampled.built.bytes);
    // A 16-bit mono file as before: the bytes of an old build.
    EXPECT_FALSE(asItIs.built.bytes == resampled.built.bytes);
}

TEST(SampleImport, TheDcBlockerTakesAnOffsetAway) {
    std::vector<int16_t> samples(16000, 1000);  // 2 s of pure offset at 8,000 Hz
    SampleImport::BlockDc(&samples, 8000);
    EXPECT_EQ(samples[0], 1000);  // the step passes
    EXPECT_LT(samples[1], 1000);
    // A 5 Hz corner: e^(-2 pi 5 t) is below 0.1% after 0.25 s.
    for (size_t i = 2000; i < samples.size(); ++i) ASSERT_LE(std::abs(samples[i]), 1) << i;
    const Outcome outcome = BuildWith(Reference(Tone(3000)), "    dcBlock = on\n");
    EXPECT_EQ(outcome.notes, std::vector<std::string>{"note: the sample \"s.wav\" went through the DC blocker"});
}

TEST(SampleImport, WhatCannotBeConvertedIsAnError) {
    struct Case {
        const char* name;
        Bytes wav;
        std::string settings;
        std::string where;
    };
    Bytes record;  // GSM 6.10: mono, 44,100 Hz, 65-byte blocks of 320 samples
    for (const uint16_t v : {49, 1}) Put16(record, v);
    for (const uint32_t v : {44100u, 8957u}) Put32(record, v);
    for (const uint16_t v : {65, 0, 2, 320}) Put16(record, v);
    const Bytes gsm = WavFile::GsmFile(record, 320, Bytes(65, 0));
    const Case cases[] = {
        {"a GSM file cannot be resampled", gsm, "    resample = on\n", "song.txt:6:5: the sample \"s.wav\" is GSM"},
        {"on or off", Reference(Tone(10)), "    dcBlock = yes\n", "song.txt:6:15: dcBlock takes on or off"},
        {"not audio", Bytes{'R', 'I', 'F', 'F', 0, 0}, "", "song.txt:5:14: the sample \"s.wav\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_test::Built built;
        auto read = [&](const std::string&, std::vector<uint8_t>* bytes, std::string*) {
            *bytes = c.wav;
            return true;
        };
        built.ok = SongCompiler::Build(
            "tempo 120\nlength 1 bars\ntrack a\n  device sampler\n    sample = s.wav\n" + c.settings, "", read,
            &built.bytes, &built.error);
        EXPECT_FALSE(built.ok);
        EXPECT_EQ(built.Where().find(c.where), 0u) << built.Where();
    }
}

// A recording is at most 2^27 samples long, as the sampler holds it, in any
// form: each case says so, naming the cap, with what stopped it (before,
// a stereo, 8-bit, 24-bit or float file was refused as "not mono" or "not
// 16-bit", the check of the plain file's form, and not for its length). The
// files are small: an 8000 Hz file resampled for a 192,000 Hz song grows
// 24 times, a GSM file holds 320 samples in 65 bytes.
TEST(SampleImport, ARecordingLongerThanTheCapIsRefusedForThat) {
    constexpr uint32_t kFrames = (uint32_t(1) << 27) / 24 + 1;  // 2^27 + 24 at 192,000 Hz
    Bytes record;  // GSM 6.10: mono, 8000 Hz, 65-byte blocks of 320 samples
    for (const uint16_t v : {49, 1}) Put16(record, v);
    for (const uint32_t v : {8000u, 1625u}) Put32(record, v);
    for (const uint16_t v : {65, 0, 2, 320}) Put16(record, v);
    struct Case {
        const char* name;
        Bytes wav;
        std::string said;
    };
    const std::string cap = "longer than 134217728 samples (2^27, the most a recording may hold)";
    const std::string resampled = "Hz: resampled to the song's 192000 Hz, it would be " + cap;
    const Case cases[] = {
        {"8-bit", Wav(1, 1, 8000, 8, Bytes(kFrames, 128)), ": 8-bit mono at 8000 " + resampled},
        {"24-bit", Wav(1, 1, 8000, 24, Bytes(size_t(kFrames) * 3, 0)), ": 24-bit mono at 8000 " + resampled},
        {"float", Wav(3, 1, 8000, 32, Bytes(size_t(kFrames) * 4, 0)), ": 32-bit float mono at 8000 " + resampled},
        {"stereo", Wav(1, 2, 8000, 16, Bytes(size_t(kFrames) * 4, 0)), ": 16-bit 2-channel at 8000 " + resampled},
        {"GSM blocks", WavFile::GsmFile(record, 320, Bytes(size_t((1 << 27) / 320 + 1) * 65, 0)), ": " + cap},
    };
    const std::string source = "tempo 120\nrate 192000\nlength 1 bars\ntrack a\n  device sampler\n    sample = s.wav\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const source_test::Built built = source_test::Build(source, {{"s.wav", c.wav}});
        EXPECT_FALSE(built.ok);
        EXPECT_EQ(built.Where(), "song.txt:6:14: the sample \"s.wav\"" + c.said);
    }
    // A GSM file's fact chunk only gives the size the song stores beside
    // the blocks (a song dumped from data with any stored size builds
    // again): one block is 320 samples, whatever the fact says.
    EXPECT_TRUE(source_test::Build(source, {{"s.wav", WavFile::GsmFile(record, (1u << 27) + 1, Bytes(65, 0))}}).ok);
}

// A stereo file that is not converted (where the build converts nothing,
// or the file cannot be read otherwise) is refused as stereo, with how to
// make it mono.
TEST(SampleImport, AStereoFileTakenAsItIsIsCalledStereo) {
    WavFile wav;
    std::string error;
    EXPECT_FALSE(wav.Read(Wav(1, 2, 44100, 16, Bytes(400, 0)), &error));
    EXPECT_EQ(error, "stereo (2 channels), where the sampler plays one: make it mono (sox in.wav out.wav remix -)");
}

}  // namespace
