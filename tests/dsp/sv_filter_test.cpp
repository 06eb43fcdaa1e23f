/*
 * Checks the state-variable filter SvFilter only through its Process method. Each test sets the
 * type, frequency and damping fields on a default filter, feeds it a synthesized signal and then
 * checks the output against a closed form: zero output at zero frequency, a steady level equal to
 * input times damping, or gains far from and at the cutoff. Other tests bound the output instead,
 * for finiteness, peak size or a ring that persists. The fixture sets the shared globalSampleRate
 * before each test, because the stability test changes it in place.
 */
#include "dsp/sv_filter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SvFilterTest : public testing::Test {
protected:
    // globalSampleRate is shared state, and one test overwrites it, so every test starts again
    // from 44,100.
    void SetUp() override { globalSampleRate = 44100.0; }
};

TEST_F(SvFilterTest, ZeroFrequencyPassesOnlyTheHighOutput) {
    // low keeps the default type; here and in the unknown-type test the default is taken as the
    // low-pass output.
    SvFilter low;
    low.frequency = 0.0f;
    SvFilter high;
    high.type = SvFilterType::High;
    high.frequency = 0.0f;
    high.damping = 0.5f;
    float previous = 0.0f;
    for (int i = 0; i < 50; ++i) {
        const float x = float(std::sin(i * 0.3));
        EXPECT_NEAR(low.Process(x), 0.0, 1e-15);
        // damping x (3 x + previous) / 4
        EXPECT_NEAR(high.Process(x), 0.5 * (3.0 * x + previous) / 4.0, 1e-6) << "sample " << i;
        // previous holds the last input, because the expected high output mixes the current input
        // with the one a sample older.
        previous = x;
    }
}

TEST_F(SvFilterTest, LowPassSettlesAtInputTimesDamping) {
    // A constant input settles at input × damping; for example, 0.8 at damping 0.25 ends at 0.2.
    // The 20,000 samples give time to settle at 2 kHz.
    for (float damping : {1.0f, 0.5f, 0.25f}) {
        SCOPED_TRACE(damping);
        SvFilter filter;
        filter.frequency = 2000.0f;
        filter.damping = damping;
        double y = 0.0;
        for (int i = 0; i < 20000; ++i) y = filter.Process(0.8f);
        EXPECT_NEAR(y, 0.8 * damping, 1e-4);
    }
}

TEST_F(SvFilterTest, UndampedFilterRingsOn) {
    SvFilter filter;
    filter.frequency = 1000.0f;
    for (int i = 0; i < 10; ++i) filter.Process(1.0f);
    filter.damping = 0.0f;  // the input no longer enters, the states circulate
    double peak = 0.0;
    for (int i = 0; i < 44100; ++i) {
        const double y = filter.Process(0.0f);
        // Only the last 4,099 samples count, so the peak shows the ring still going a second after
        // the input stopped, not the start-up transient.
        if (i > 40000) peak = std::max(peak, std::fabs(y));
    }
    EXPECT_GT(peak, 0.01);
}

TEST_F(SvFilterTest, OutputsAttenuateWhereTheyShould) {
    // Gain of each output for a sine far below, at and far above 1 kHz.
    auto gain = [](SvFilterType type, double hz) {
        SvFilter filter;
        filter.type = type;
        filter.frequency = 1000.0f;
        // Peaks are measured only after 20,000 samples, so the start-up transient doesn't count as
        // gain.
        double peak = 0.0;
        for (int i = 0; i < 40000; ++i) {
            const double y = filter.Process(float(std::sin(2 * 3.14159265358979 * hz * i / 44100.0)));
            if (i > 20000) peak = std::max(peak, std::fabs(y));
        }
        return peak;
    };
    EXPECT_NEAR(gain(SvFilterType::Low, 50), 1.0, 0.05);
    EXPECT_LT(gain(SvFilterType::Low, 10000), 0.05);
    EXPECT_LT(gain(SvFilterType::High, 50), 0.05);
    EXPECT_NEAR(gain(SvFilterType::High, 4000), 1.0, 0.1);
    EXPECT_LT(gain(SvFilterType::Band, 50), 0.1);
    EXPECT_LT(gain(SvFilterType::Band, 15000), 0.15);
    EXPECT_GT(gain(SvFilterType::Band, 1000), 0.5);
    // 1.5 sin(x) tunes the filter to about 0.75 of its frequency setting.
    EXPECT_LT(gain(SvFilterType::Notch, 750), 0.1);
    EXPECT_NEAR(gain(SvFilterType::Notch, 50), 1.0, 0.05);
}

TEST_F(SvFilterTest, UnknownTypeActsAsLowPass) {
    SvFilter low;
    SvFilter unknown;
    // 4 is cast into the enum to reach a value outside the named types; every sample must equal
    // the default filter's output exactly.
    unknown.type = SvFilterType(4);
    low.frequency = unknown.frequency = 500.0f;
    for (int i = 0; i < 200; ++i) {
        const float x = float(std::sin(i * 0.1));
        ASSERT_EQ(unknown.Process(x), low.Process(x));
    }
}

// A filter opened to the top of its range (19,980 Hz, as a subtractive
// voice's filter envelope takes it) at a rate where that lies above 0.46 of
// the rate: it must stay a filter, not a loop that grows to infinity.
TEST_F(SvFilterTest, StaysStableWhenItsFrequencyIsAboveWhatTheRateHolds) {
    // Against 19,980 Hz these rates range from 2.5 times the rate (at 8 kHz) down to about 0.51 of
    // it (at 39 kHz). A peak below 20 for an input of amplitude 0.5 allows some resonance but not
    // growth.
    for (double rate : {8000.0, 16000.0, 22050.0, 32000.0, 39000.0}) {
        for (SvFilterType type : {SvFilterType::Low, SvFilterType::High, SvFilterType::Band, SvFilterType::Notch}) {
            for (float damping : {1.0f, 0.3f, 0.05f}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, type " << int(type) << ", damping " << damping);
                // The rate is set inside the loop, before each filter is built, because the
                // fixture resets it only once per test.
                globalSampleRate = rate;
                SvFilter filter;
                filter.type = type;
                filter.frequency = 19980.0f;
                filter.damping = damping;
                double peak = 0.0;
                for (int i = 0; i < 8000; ++i) {
                    const double y = filter.Process(float(0.5 * std::sin(i * 0.9)));
                    ASSERT_TRUE(std::isfinite(y)) << "sample " << i;
                    peak = std::max(peak, std::fabs(y));
                }
                EXPECT_LT(peak, 20.0);
            }
        }
    }
}

// Even with the frequency far above what 8 kHz holds, direct current through the low-pass still
// settles at 0.8 × damping = 0.4.
TEST_F(SvFilterTest, LowPassAtTheTopOfALowRateStillPassesDirectCurrent) {
    globalSampleRate = 8000.0;
    SvFilter filter;
    filter.frequency = 19980.0f;
    filter.damping = 0.5f;
    double y = 0.0;
    for (int i = 0; i < 2000; ++i) y = filter.Process(0.8f);
    EXPECT_NEAR(y, 0.8 * 0.5, 1e-4);
}

}  // namespace
