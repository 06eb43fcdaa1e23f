#include "effects/equalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tests/effects/effect_test_helpers.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Normalised parameter values, worked out from the curves by hand.
float FrequencyParam(double hz) { return float(std::sqrt((hz - 20.0) / 19980.0)); }
double FrequencyOf(float x) { return 20.0 + 19980.0 * double(x) * double(x); }
double QOf(float x) { return x < 0.5f ? double(x) * 2.0 * 0.67 + 0.33 : (double(x) - 0.5) * 22.0 + 1.0; }
double GainOf(float x) { return (2.0 * double(x) - 1.0) * 24.0; }

enum class Kind { LowPass, HighPass, Peaking };

// Magnitude of one textbook section (cookbook LPF, HPF and peakingEQ) at hz,
// from the formulas with full-precision constants.
double SectionMagnitude(Kind kind, double f0, double q, double gainDb, double hz, double rate) {
    const double w0 = kTwoPi * f0 / rate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double cosW0 = std::cos(w0);
    double b[3];
    double a[3];
    if (kind == Kind::Peaking) {
        const double amp = std::pow(10.0, gainDb / 40.0);
        b[0] = 1.0 + alpha * amp;
        b[1] = -2.0 * cosW0;
        b[2] = 1.0 - alpha * amp;
        a[0] = 1.0 + alpha / amp;
        a[1] = -2.0 * cosW0;
        a[2] = 1.0 - alpha / amp;
    } else {
        const double s = kind == Kind::LowPass ? -1.0 : 1.0;
        b[0] = (1.0 + s * cosW0) / 2.0;
        b[1] = -s * (1.0 + s * cosW0);
        b[2] = (1.0 + s * cosW0) / 2.0;
        a[0] = 1.0 + alpha;
        a[1] = -2.0 * cosW0;
        a[2] = 1.0 - alpha;
    }
    const std::complex<double> z1 = std::polar(1.0, -kTwoPi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}

// Gain of the equalizer for a sine at hz (a whole number of periods in half
// a second), measured once the filters have settled. A sine rather than an
// impulse: after an impulse the 20 Hz high-pass never quite falls silent (its
// small-value flush keeps a tiny ringing alive), which would bias a DFT of
// the impulse response near 20 Hz.
double MeasuredGain(const float (&params)[13], double hz) {
    Equalizer equalizer;
    for (int32_t i = 0; i < 13; ++i) equalizer.SetParameter(i, params[i]);
    const int32_t n = 44100;
    Channels channels(n);
    for (int32_t i = 0; i < n; ++i) channels[0][size_t(i)] = float(0.5 * std::sin(kTwoPi * hz * i / 44100.0));
    ProcessInPieces(equalizer, channels, {4410});
    std::complex<double> sum = 0.0;
    for (int32_t i = n / 2; i < n; ++i)
        sum += double(channels[0][size_t(i)]) * std::polar(1.0, -kTwoPi * hz * i / 44100.0);
    EXPECT_EQ(PeakIn(channels[1], 0, n), 0.0) << "channel 1 has its own filters: silence stays silence";
    return std::abs(sum) / (n / 2) * 2.0 / 0.5;
}

double Db(double magnitude) { return 20.0 * std::log10(magnitude); }

struct ResponseCase {
    const char* name;
    float params[13];
    std::vector<double> frequencies;
};

TEST(Equalizer, MagnitudeResponseFollowsTheTextbookSections) {
    const ResponseCase cases[] = {
        {"flat bands: 20 Hz high-pass and 20 kHz low-pass only",
         {0.0f, 0.5f, 0.3f, 0.5f, 0.5f, 0.4f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 1.0f, 0.5f},
         {100.0, 1000.0, 10000.0, 18000.0}},
        {"band 1 at +12 dB, Q 3.2",
         {0.0f, 0.5f, FrequencyParam(1000.0), 0.75f, 0.6f, 0.4f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 1.0f, 0.5f},
         {250.0, 900.0, 1000.0, 1100.0, 4000.0}},
        {"band 2 at -24 dB, Q 12",
         {0.0f, 0.5f, 0.3f, 0.5f, 0.5f, 0.4f, 0.0f, 1.0f, 0.6f, 0.5f, 0.5f, 1.0f, 0.5f},
         {1000.0, 3100.0, 3216.0, 3300.0, 8000.0}},  // centre 3216.8 Hz
        {"all five sections at once",
         {0.25f, 0.25f, 0.2f, 0.9f, 0.45f, 0.35f, 0.2f, 0.55f, 0.6f, 0.625f, 0.0f, 0.5f, 0.75f},
         {100.0, 500.0, 800.0, 2500.0, 5000.0, 12000.0}},
    };
    const double rate = globalSampleRate;
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float* p = c.params;
        for (double hz : c.frequencies) {
            double expected = SectionMagnitude(Kind::HighPass, FrequencyOf(p[0]), QOf(p[1]), 0.0, hz, rate);
            for (int32_t band = 0; band < 3; ++band) {
                const float* b = p + 2 + 3 * band;
                expected *= SectionMagnitude(Kind::Peaking, FrequencyOf(b[0]), QOf(b[2]), GainOf(b[1]), hz, rate);
            }
            expected *= SectionMagnitude(Kind::LowPass, FrequencyOf(p[11]), QOf(p[12]), 0.0, hz, rate);
            EXPECT_NEAR(Db(MeasuredGain(c.params, hz)), Db(expected), 0.01) << hz << " Hz";
        }
    }
}

TEST(Equalizer, BandAtZeroDecibelsIsSkippedAndResumesFromItsHistory) {
    // A loud, narrow band rings on after its input stops. Taken to 0 dB it
    // must neither run nor forget: back at +24 dB it carries on ringing.
    Equalizer equalizer;
    equalizer.SetParameter(Equalizer::Band1Freq, FrequencyParam(1000.0));
    equalizer.SetParameter(Equalizer::Band1Q, 1.0f);     // Q 12
    equalizer.SetParameter(Equalizer::Band1Gain, 1.0f);  // +24 dB
    Channels tone(4410);
    for (int32_t i = 0; i < 4410; ++i) tone[0][size_t(i)] = float(0.05 * std::sin(kTwoPi * 1000.0 * i / 44100.0));
    ProcessWhole(equalizer, tone);
    const double ringing = PeakIn(tone[0], 4000, 4410);
    ASSERT_GT(ringing, 0.5);

    equalizer.SetParameter(Equalizer::Band1Gain, 0.5f);  // exactly 0 dB
    Channels pause(200);
    ProcessWhole(equalizer, pause);
    EXPECT_LT(PeakIn(pause[0], 0, 200), 0.05 * ringing);

    equalizer.SetParameter(Equalizer::Band1Gain, 1.0f);
    Channels resumed(20);
    ProcessWhole(equalizer, resumed);
    EXPECT_GT(PeakIn(resumed[0], 0, 20), 0.5 * ringing);
}

TEST(Equalizer, SettingsReachTheFiltersAtEveryBlock) {
    Equalizer equalizer;
    auto amplitudeOfNextBlock = [&equalizer]() {
        Channels channels(4410);
        for (int32_t i = 0; i < 4410; ++i)
            channels[0][size_t(i)] = float(0.5 * std::sin(kTwoPi * 5000.0 * i / 44100.0));
        ProcessWhole(equalizer, channels);
        return PeakIn(channels[0], 2205, 4410);
    };
    EXPECT_NEAR(amplitudeOfNextBlock(), 0.5, 0.01);
    equalizer.SetParameter(Equalizer::LowPassFreq, FrequencyParam(500.0));
    EXPECT_LT(amplitudeOfNextBlock(), 0.01);
    equalizer.SetParameter(Equalizer::LowPassFreq, 1.0f);
    EXPECT_NEAR(amplitudeOfNextBlock(), 0.5, 0.01);
    equalizer.SetParameter(Equalizer::Band2Freq, FrequencyParam(5000.0));
    equalizer.SetParameter(Equalizer::Band2Gain, 0.25f);  // -12 dB
    EXPECT_NEAR(amplitudeOfNextBlock(), 0.5 * 0.25, 0.01);
    // Last, because a jump of the high-pass corner from 10 kHz back down to
    // 20 Hz leaves a slow transient of its own.
    equalizer.SetParameter(Equalizer::HighPassFreq, FrequencyParam(10000.0));
    EXPECT_LT(amplitudeOfNextBlock(), 0.5 * 0.5 * 0.25);
}

TEST(Equalizer, BandWithATinyGainRuns) {
    // 0.5001 is a gain of about 0.0048 dB: small, but the band runs.
    auto render = [](float gain) {
        Equalizer equalizer;
        equalizer.SetParameter(Equalizer::Band3Gain, gain);
        Channels channels(1000);
        for (int32_t i = 0; i < 1000; ++i)
            channels[0][size_t(i)] = float(0.5 * std::sin(kTwoPi * 7000.0 * i / 44100.0));
        ProcessWhole(equalizer, channels);
        return channels[0];
    };
    const std::vector<float> atHalf = render(0.5f);
    const std::vector<float> nearHalf = render(0.5001f);
    double largest = 0.0;
    for (size_t i = 0; i < atHalf.size(); ++i) largest = std::max(largest, std::fabs(double(atHalf[i]) - nearHalf[i]));
    EXPECT_GT(largest, 1e-5);
    EXPECT_LT(largest, 1e-3);
}

TEST(Equalizer, QCurveHasTwoLinearHalves) {
    const struct {
        float x;
        double q;
    } cases[] = {{0.0f, 0.33}, {0.25f, 0.665}, {0.5f, 1.0}, {0.75f, 6.5}, {1.0f, 12.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(equalizer_parameters::ParamToQ(c.x), c.q, 1e-6 * c.q);
        EXPECT_NEAR(equalizer_parameters::QToParam(float(c.q)), c.x, 1e-6);
    }
}

}  // namespace
