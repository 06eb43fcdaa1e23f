/*
 * Turns a millisecond counter that wraps into song time, held back by one ring length, and formats
 * it as a minutes, seconds and hundredths line that overwrites itself.
 */
#include "app/playback_clock.h"

#include <chrono>
#include <cstdio>

uint32_t PlaybackClock::Now() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

double PlaybackClock::Seconds(uint32_t start, uint32_t now, double ringSeconds) {
    // Subtracting in uint32_t spans the wrap: start 4294967000 and now 704 give 1000 ms.
    const double elapsed = double(uint32_t(now - start));  // milliseconds
    const double t = (elapsed - ringSeconds * 1000) * 0.001;
    return t > 0 ? t : 0.0;
}

std::string PlaybackClock::Text(double seconds) {
    // Truncated; any time the counter can measure (2^32 ms) fits an int32.
    const double hundredths = seconds * 100;
    const int32_t h = hundredths > 0 && hundredths < 2147483647.0 ? int32_t(hundredths) : 0;
    char text[32];
    // 12345 hundredths print as "\r 2:03.45".
    std::snprintf(text, sizeof text, "\r %.1i:%.2i.%.2i", h / 6000, h / 100 % 60, h % 100);
    return text;
}
