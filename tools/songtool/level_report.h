#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/songtool/track_meter.h"

// The table songtool render prints after a render, one row a track (number,
// name, peak and RMS in dBFS, values past the 16-bit rails, DC offset), and
// the warnings it draws from it.
class LevelReport {
public:
    // A track more than this far under the loudest one is pointed out.
    static constexpr double kQuietDb = 30.0;
    // A DC offset larger than this (of full scale: -40 dBFS) is pointed out.
    static constexpr double kLargeDc = 0.01;

    // Prints the table and the warnings; returns the number of warnings.
    static int Print(std::FILE* to, const std::vector<std::string>& names, const std::vector<TrackMeter>& meters);
    // "-12.3", or "-inf" for silence.
    static std::string Db(double db);
};
