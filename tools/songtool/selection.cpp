#include "tools/songtool/selection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/song.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/fresh_start.h"
#include "tools/songtool/song_file.h"
#include "tools/songtool/track_choice.h"

int Selection::Take(const std::vector<std::string>& args, size_t* i) {
    const std::string& option = args[*i];
    if (option != "--bars" && option != "--from-bar" && option != "--solo" && option != "--mute") return 0;
    if (*i + 1 >= args.size()) return kExitShowUsage;
    const std::string& value = args[++*i];
    ++*i;
    if (option == "--bars" || option == "--from-bar") {
        if (hasBars) return kExitShowUsage;
        hasBars = true;
        if (option == "--bars") {
            bars.Parse(value, &parseError);  // reported by Apply
            return 1;
        }
        hasFromBar = true;
        fresh = true;
        std::string error;
        if (value.find('-') != std::string::npos || !bars.Parse(value, &error)) {
            parseError = "--from-bar takes the bar to start at, counted from 1, such as --from-bar 9; found \"" +
                         value + "\"";
        }
        bars.lastBar = BarRange::kMaxBar;
    } else {
        (option == "--solo" ? soloNames : muteNames).push_back(value);
    }
    return 1;
}

bool Selection::Apply(const SongFile& file, Song* song, int32_t sampleCount) {
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "songtool: %s\n", why.c_str());
        return false;
    };
    std::string error;
    if (!parseError.empty()) return fail(parseError);
    auto resolve = [&](const std::vector<std::string>& names, std::vector<int32_t>* tracks) {
        for (const std::string& name : names) {
            const int32_t t = TrackChoice::Find(name, file.trackNames, &error);
            if (t < 0) return false;
            if (std::find(tracks->begin(), tracks->end(), t) == tracks->end()) tracks->push_back(t);
        }
        return true;
    };
    if (!resolve(soloNames, &solo) || !resolve(muteNames, &mute)) return fail(file.path + ": " + error);
    first = 0;
    end = sampleCount;
    if (hasBars && !bars.Samples(song->tempo, song->sampleRate, file.beatsPerBar, sampleCount, &first, &end, &error)) {
        return fail(file.path + ": " + error);
    }
    for (const int32_t t : mute) {
        TrackChoice::Mute(song, t);
        if (t + 1 == song->trackCount) masterMuted = true;
    }
    if (fresh) FreshStart::Apply(song, first);
    return true;
}

std::string Selection::Describe(const std::vector<std::string>& names, int32_t sampleRate) const {
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (hasBars) {
        char range[96];
        std::snprintf(range, sizeof range, " (%.3f .. %.3f s)", double(first) / sampleRate, double(end) / sampleRate);
        std::string which = (hasFromBar ? "from bar " : "bars ") + std::to_string(bars.firstBar);
        if (!hasFromBar && bars.lastBar != bars.firstBar) which.append("-").append(std::to_string(bars.lastBar));
        if (fresh) range[std::strlen(range) - 1] = '\0';
        which.append(range);
        if (fresh) which.append(", a fresh start)");
        add(which);
    }
    for (const int32_t t : solo) add("solo " + names[size_t(t)]);
    for (const int32_t t : mute) add("mute " + names[size_t(t)]);
    return text;
}

SongRender::Request Selection::RenderRequest() const {
    SongRender::Request request;
    // A fresh start has moved the song: its position 0 is sample first.
    request.first = fresh ? 0 : first;
    request.end = fresh ? end - first : end;
    request.solo = solo;
    request.silent = masterMuted;
    return request;
}
