/*
 * Turns per-track meter readings into an aligned text table and a list of warnings, and returns
 * how many warnings were printed. Print makes two passes over the meters. The first writes one row
 * per track. The second looks for clipping, NaN output, silence, tracks far quieter than the
 * loudest non-master track, and large DC offsets. Db formats every decibel value both passes
 * print: one decimal place, with NaN and the infinities spelled out.
 */
#include "tools/songtool/level_report.h"

#include <algorithm>
#include <cmath>

std::string LevelReport::Db(double db) {
    if (std::isnan(db)) return "NaN";
    if (std::isinf(db)) return db < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

int LevelReport::Print(std::FILE* to, const std::vector<std::string>& names, const std::vector<TrackMeter>& meters) {
    int width = 5;
    // The name column is at least 5 wide, the width of the "track" heading, and grows to the
    // longest name so every row lines up.
    for (const std::string& name : names) width = std::max(width, int(name.size()));
    std::fprintf(to, "%3s  %-*s  %9s  %8s  %8s  %9s\n", "#", width, "track", "peak dBFS", "RMS dBFS", "clamped",
                 "DC offset");
    for (size_t t = 0; t < meters.size(); ++t) {
        const TrackMeter& m = meters[t];
        const bool silent = m.Silent();
        // A silent track shows a DC offset of 0 without asking the meter.
        const double dc = silent ? 0.0 : 100.0 * m.DcOffset();
        char offset[32] = "NaN";
        if (!std::isnan(dc)) std::snprintf(offset, sizeof offset, "%8.3f%%", dc);
        std::fprintf(to, "%3zu  %-*s  %9s  %8s  %8lld  %9s\n", t, width, names[t].c_str(),
                     silent ? "silent" : Db(m.PeakDb()).c_str(), silent ? "silent" : Db(m.RmsDb()).c_str(),
                     static_cast<long long>(m.clamped), offset);
    }

    // The loudest track other than the master, which holds them all.
    const size_t others = meters.size() > 1 ? meters.size() - 1 : meters.size();
    // The last meter is the master and is left out of this scan when there are two or more meters.
    // With a single meter, others is 1 and only track 0 can be the loudest.
    size_t loudest = 0;
    for (size_t t = 1; t < others; ++t) {
        if (meters[t].RmsDb() > meters[loudest].RmsDb()) loudest = t;
    }
    // When no non-master track exists, or the loudest is silent, the quiet-track comparison is
    // skipped.
    const bool anySound = others > 0 && !meters[loudest].Silent();
    int warnings = 0;
    auto warn = [&](size_t t, const std::string& what) {
        std::fprintf(to, "warning: track %zu \"%s\" %s\n", t, names[t].c_str(), what.c_str());
        ++warnings;
    };
    for (size_t t = 0; t < meters.size(); ++t) {
        const TrackMeter& m = meters[t];
        if (m.clamped > 0) {
            warn(t, "clips: " + std::to_string(m.clamped) + " values go past full scale (" + Db(m.PeakDb()) +
                        " dBFS at the peak)");
        }
        // For example, a loudest RMS of -10 dBFS against -45 here gives under = 35. That is beyond
        // kQuietDb (30), so the track is warned about.
        const double under = meters[loudest].RmsDb() - m.RmsDb();
        // NaN is tested first, so a track with NaN output gets neither the silent warning nor the
        // quiet warning.
        if (std::isnan(m.PeakDb())) {
            warn(t,
                 "produces values that are not a number (NaN): a setting far out of range, or a filter or "
                 "feedback loop that has run away");
        } else if (t < others && m.Silent()) {
            warn(t, "is silent: every value rounds to 0 at 16 bits");
        } else if (t < others && t != loudest && anySound && !std::isnan(under)) {
            if (!(under <= kQuietDb)) {
                warn(t, "is " + Db(under) + " dB under the loudest track, \"" + names[loudest] + "\" (RMS " +
                            Db(m.RmsDb()) + " against " + Db(meters[loudest].RmsDb()) + " dBFS)");
            }
        }
        // The DC check is independent of the chain above, so one track can draw both a quiet
        // warning and a DC warning. Silent tracks are skipped.
        if (!m.Silent() && !std::isnan(m.DcOffset()) && std::fabs(m.DcOffset()) > kLargeDc) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "has a DC offset of %.2f%% of full scale; a high-pass removes it (an eq at the end of the "
                          "track with highPassFreq = 40 Hz)",
                          100.0 * m.DcOffset());
            warn(t, text);
        }
    }
    return warnings;
}
