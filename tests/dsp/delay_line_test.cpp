/*
 * Tests DelayLine, whose SetLength turns milliseconds at globalSampleRate into a whole number of
 * samples. It resizes the buffer to that length and clears the line only when the length actually
 * changes. It also pins down the read and write convention that owners use: write at `position`,
 * advance with wrap, and read at `position` either before or after the write. Each test restores
 * the 44100 rate.
 */
#include "dsp/delay_line.h"

#include <gtest/gtest.h>

#include "dsp/globals.h"

namespace {

TEST(DelayLine, LengthInSamples) {
    struct Case {
        double rate;
        float ms;
        int32_t length;
    };
    // The length is ms × rate / 1000, rounded with ties to even and kept within 1 and kMaxLength.
    // For example, 2.5 ms at 1000 Hz → 2, 3.5 → 4, 88.2 → 88, and 91507.5 → 91508. Zero and
    // negative times give 1.
    const Case cases[] = {
        {44100, 0.0f, 1},          {44100, -5.0f, 1},       {44100, 0.001f, 1},
        {44100, 2.0f, 88},         {1000, 2.5f, 2},         {1000, 3.5f, 4},
        {44100, 351.5625f, 15504}, {44100, 2075.0f, 91508}, {44100, 1e30f, DelayLine::kMaxLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ms << " ms at " << c.rate);
        globalSampleRate = c.rate;
        DelayLine line;
        line.SetLength(c.ms);
        EXPECT_EQ(line.length, c.length);
        EXPECT_EQ(int32_t(line.buffer.size()), c.length);
    }
    globalSampleRate = 44100.0;
}

TEST(DelayLine, ConstructedAsOneSilentSample) {
    DelayLine line;
    EXPECT_EQ(line.length, 1);
    EXPECT_EQ(line.buffer[0], 0.0f);
    EXPECT_EQ(line.position, 0);
}

// Writes value at the position and advances, as every owner does.
void Write(DelayLine& line, float value) {
    line.buffer[size_t(line.position)] = value;
    line.position = (line.position + 1) % line.length;
}

TEST(DelayLine, ReadsBeforeAndAfterTheWrite) {
    globalSampleRate = 1000.0;
    DelayLine line;
    line.SetLength(4.0f);
    for (int i = 1; i <= 10; ++i) {
        // Reading before the write yields the sample written `length` writes earlier, 0 until the
        // line has filled.
        const float before = line.buffer[size_t(line.position)];
        EXPECT_EQ(before, i > 4 ? float(i - 4) : 0.0f) << "a delay of length samples, sample " << i;
        Write(line, float(i));
        // Reading after the advance yields the sample written length − 1 writes earlier.
        const float after = line.buffer[size_t(line.position)];
        EXPECT_EQ(after, i >= 4 ? float(i - 3) : 0.0f) << "length - 1 samples after the advance, sample " << i;
    }
    globalSampleRate = 44100.0;
}

TEST(DelayLine, LengthOneEchoesThePreviousSample) {
    DelayLine line;
    Write(line, 0.5f);
    // With length 1 the position wraps straight back to 0, so a read after the advance returns the
    // sample just written.
    EXPECT_EQ(line.buffer[size_t(line.position)], 0.5f);  // read after the advance: this sample
    Write(line, 0.25f);
    EXPECT_EQ(line.buffer[size_t(line.position)], 0.25f);
}

TEST(DelayLine, UnchangedLengthKeepsContentsAChangeClearsThem) {
    globalSampleRate = 1000.0;
    DelayLine line;
    line.SetLength(3.0f);
    Write(line, 1.0f);
    Write(line, 2.0f);
    line.SetLength(3.0f);
    // 3.4 ms still rounds to 3 samples, so the contents and position survive. A real change to 5
    // samples zeroes the buffer and resets the position to 0.
    line.SetLength(3.4f);  // still 3 samples
    EXPECT_EQ(line.position, 2);
    EXPECT_EQ(line.buffer[0], 1.0f);
    line.SetLength(5.0f);
    EXPECT_EQ(line.position, 0);
    for (float sample : line.buffer) EXPECT_EQ(sample, 0.0f);
    globalSampleRate = 44100.0;
}

}  // namespace
