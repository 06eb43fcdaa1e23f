/*
 * Projects a render's length from its pace since construction: Projected scales elapsed time by
 * total over position, Left takes the unrendered share of that, and Announce fires once when the
 * projection passes kLongSeconds.
 */
#include "app/render_forecast.h"

#include <cmath>

RenderForecast::RenderForecast(int32_t total) : total(total), start(std::chrono::steady_clock::now()) {}

double RenderForecast::Projected(int32_t position) const {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed < kPaceSeconds || position <= 0) return 0.0;
    // With 4 s elapsed at position 1000 of 10000, the projection is 40 s, and Left gives 36 s.
    return elapsed * double(total) / double(position);
}

double RenderForecast::Left(int32_t position) const {
    return Projected(position) * (1.0 - double(position) / double(total));
}

bool RenderForecast::Announce(int32_t position) {
    if (announced || Projected(position) <= kLongSeconds) return false;
    announced = true;
    return true;
}

std::string RenderForecast::Duration(double seconds) {
    if (seconds < 90.0) return std::to_string(int64_t(std::ceil(seconds))) + " s";
    const int64_t minutes = int64_t(std::ceil(seconds / 60.0));
    // Minutes round up: 150 s gives "3 min", and 7800 s gives 130 min, shown as "2 h 10 min".
    if (minutes < 120) return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}
