#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// How long a render will take, projected from how fast it has gone so far:
// a long one is announced once its first seconds show its pace, and a
// limit on its time can stop it early instead of after hours.
class RenderForecast {
public:
    static constexpr double kPaceSeconds = 2.0;   // rendered before the first projection
    static constexpr double kLongSeconds = 60.0;  // a render longer than this is announced

    // total: the samples per channel the render goes through.
    explicit RenderForecast(int32_t total);

    // The projected seconds of the whole render, once position samples are
    // rendered; 0 while the pace is not yet known.
    double Projected(int32_t position) const;
    // The projected seconds still to go at position; 0 while unknown.
    double Left(int32_t position) const;
    // True once, the first time the projection says the render is long.
    bool Announce(int32_t position);

    // "45 s", "3 min", "2 h 10 min".
    static std::string Duration(double seconds);

private:
    int32_t total;
    std::chrono::steady_clock::time_point start;
    bool announced = false;
};
