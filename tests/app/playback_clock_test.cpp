/*
 * Checks PlaybackClock's two pure functions: the seconds played between two millisecond counter
 * readings, and the text that shows such a time as minutes, seconds and hundredths.
 */
#include "app/playback_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaybackClock, HeldAtZeroForTheFirstSecondAndCountsAcrossTheWrap) {
    struct Case {
        uint32_t start, now;
        double seconds;
    };
    // The cases read as the unsigned difference now minus start in thousandths, less one second
    // and never below zero. For example, 5000 to 6500 is 1.5 s less 1, which gives 0.5.
    const Case cases[] = {
        {0, 0, 0.0},
        {0, 999, 0.0},
        {0, 1000, 0.0},
        {5000, 6500, 0.5},
        {4294966796u, 83956, 83.456},  // 500 ms before the wrap, 83,956 after
        {1, 0, 4294966.295},           // a whole turn of the counter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", now " << c.now);
        EXPECT_DOUBLE_EQ(PlaybackClock::Seconds(c.start, c.now), c.seconds);
    }
}

TEST(PlaybackClock, ShowsTruncatedHundredths) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Hundredths are cut, not rounded, so 59.999 shows 0:59.99. Minutes have no width limit, so
    // 6000.5 s reads 100:00.50.
    const Case cases[] = {
        {0.0, "\r 0:00.00"},    {0.009, "\r 0:00.00"},  {83.456, "\r 1:23.45"},
        {59.999, "\r 0:59.99"}, {600.0, "\r 10:00.00"}, {6000.5, "\r 100:00.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(PlaybackClock::Text(c.seconds), c.text);
    }
}

}  // namespace
