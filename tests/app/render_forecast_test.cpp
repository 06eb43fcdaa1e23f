// The projected time of a render, as the user reads it.
#include <gtest/gtest.h>

#include "app/render_forecast.h"

namespace {

TEST(RenderForecast, DurationsReadAsSecondsMinutesOrHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    // All cases fit rounding up. Under 90 s the text is whole seconds (0.2 gives 1), then whole
    // minutes (90 gives 2), then from two hours on hours and minutes (7261 gives 2 h 2 min).
    const Case cases[] = {
        {0.2, "1 s"},       {45.0, "45 s"},      {89.5, "90 s"},        {90.0, "2 min"},
        {1800.0, "30 min"}, {7140.0, "119 min"}, {7200.0, "2 h 0 min"}, {7261.0, "2 h 2 min"},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderForecast::Duration(c.seconds), c.text) << c.seconds;
}

TEST(RenderForecast, NoProjectionBeforeThePaceIsKnown) {
    // A fresh forecast has no pace yet, so it projects 0 and announces nothing.
    RenderForecast forecast(1000000);
    EXPECT_EQ(forecast.Projected(500000), 0.0);
    EXPECT_FALSE(forecast.Announce(1));
}

}  // namespace
