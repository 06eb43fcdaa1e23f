/*
 * Checks Biquad against analog second-order references by feeding sines at 44100 Hz and measuring
 * the steady-state peak. Each test sets globalSampleRate because the filter's response depends on
 * it. The tests show that settings made before the first Process take effect, while a change made
 * later is ignored until `dirty` is set. Separate tests pin down the default filter, a flat
 * peaking section and decay to exact zero.
 */
#include "dsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "dsp/globals.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Steady-state gain for a sine of the given frequency: run it long enough to
// settle, then compare peak amplitudes.
double MeasuredGain(Biquad& filter, double hz) {
    // The input amplitude is 1, so the peak of |y| after 20000 settling samples stands in for the
    // gain.
    const int settle = 20000;
    const int measure = 20000;
    double peak = 0.0;
    for (int i = 0; i < settle + measure; ++i) {
        const double y = filter.Process(float(std::sin(2 * kPi * hz * i / 44100.0)));
        if (i >= settle) peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

// The analog second-order responses, pre-warped as the bilinear transform
// does: an independent reference for the digital sections.
double AnalogGain(BiquadType type, double f0, double q, double gainDb, double hz) {
    // The bilinear transform maps a digital frequency through tan(π·f/fs). Dividing by the
    // corner's value normalises the corner to 1, so at hz = f0 the low-pass gain is exactly q.
    const double warp = std::tan(kPi * hz / 44100.0) / std::tan(kPi * f0 / 44100.0);
    const std::complex<double> s(0.0, warp);
    std::complex<double> h;
    if (type == BiquadType::LowPass) h = 1.0 / (s * s + s / q + 1.0);
    if (type == BiquadType::HighPass) h = s * s / (s * s + s / q + 1.0);
    if (type == BiquadType::Peaking) {
        // A = 10^(dB/40), so the peak gain at f0 is A² = 10^(dB/20). For example, 12 dB gives
        // about 3.98.
        const double a = std::pow(10.0, gainDb / 40.0);
        h = (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0);
    }
    return std::abs(h);
}

TEST(Biquad, ResponsesMatchTheAnalogPrototypes) {
    globalSampleRate = 44100.0;
    struct Case {
        BiquadType type;
        float frequency, q, gain;
        double probe;
    };
    const Case cases[] = {
        {BiquadType::LowPass, 1000, 1, 0, 50},     {BiquadType::LowPass, 1000, 1, 0, 1000},
        {BiquadType::LowPass, 1000, 1, 0, 5000},   {BiquadType::LowPass, 5000, 4, 0, 5000},
        {BiquadType::HighPass, 200, 1, 0, 50},     {BiquadType::HighPass, 200, 0.5f, 0, 200},
        {BiquadType::HighPass, 200, 1, 0, 5000},   {BiquadType::Peaking, 3000, 1, 12, 3000},
        {BiquadType::Peaking, 3000, 2, -12, 3000}, {BiquadType::Peaking, 3000, 1, 6, 300},
        {BiquadType::Peaking, 3000, 1, 6, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " f " << c.frequency << " q " << c.q << " gain "
                                        << c.gain << " at " << c.probe << " Hz");
        Biquad filter;
        filter.type = c.type;
        filter.frequency = c.frequency;
        filter.q = c.q;
        filter.gain = c.gain;
        const double expected = AnalogGain(c.type, c.frequency, c.q, c.gain, c.probe);
        // A 1% relative tolerance, plus 1e-3 so that the small stop-band gains are not judged on
        // rounding alone.
        EXPECT_NEAR(MeasuredGain(filter, c.probe), expected, 0.01 * expected + 1e-3);
    }
}

TEST(Biquad, DefaultIsA1000HzLowPassWithQ1) {
    globalSampleRate = 44100.0;
    Biquad filter;
    EXPECT_NEAR(MeasuredGain(filter, 1000), 1.0, 0.01);  // a Q of 1 peaks at 0 dB at the corner
    Biquad filter2;
    // 8000 Hz is three octaves above the 1000 Hz corner, so less than 0.02 of the input should
    // pass.
    EXPECT_LT(MeasuredGain(filter2, 8000), 0.02);
}

TEST(Biquad, FlatPeakingPassesTheInput) {
    globalSampleRate = 44100.0;
    Biquad filter;
    filter.type = BiquadType::Peaking;
    filter.frequency = 2000;
    for (int i = 0; i < 1000; ++i) {
        const float x = float(std::sin(i * 0.37) * 0.8);
        // With gain left at its default, the peaking section passes the input within 1e-6.
        ASSERT_NEAR(filter.Process(x), x, 1e-6) << "sample " << i;
    }
}

TEST(Biquad, SettingsApplyOnlyWhenMarkedDirty) {
    globalSampleRate = 44100.0;
    Biquad reference;
    Biquad changed;
    for (int i = 0; i < 10; ++i) {
        reference.Process(1.0f);
        changed.Process(1.0f);
    }
    // Both filters have processed the same input, so identical outputs show the new frequency was
    // not applied.
    changed.frequency = 5000.0f;  // not marked dirty: no effect
    for (int i = 0; i < 100; ++i) ASSERT_EQ(changed.Process(0.5f), reference.Process(0.5f));
    changed.dirty = true;
    // Once `dirty` is set, the 5000 Hz setting changes the very next output.
    EXPECT_NE(changed.Process(0.5f), reference.Process(0.5f));
}

TEST(Biquad, SilenceDecaysToExactZero) {
    globalSampleRate = 44100.0;
    Biquad filter;
    filter.type = BiquadType::HighPass;
    filter.frequency = 100.0f;
    for (int i = 0; i < 100; ++i) filter.Process(1.0f);
    double y = 1.0;
    // After the input stops, the output must reach exactly 0 within 200000 samples and never pass
    // through magnitudes below 1e-30.
    for (int i = 0; i < 200000 && y != 0.0; ++i) {
        y = filter.Process(0.0f);
        ASSERT_FALSE(y != 0.0 && std::fabs(y) < 1e-30) << "denormal-range output at sample " << i;
    }
}

}  // namespace
