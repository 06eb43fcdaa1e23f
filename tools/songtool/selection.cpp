/*
 * Turns the --bars, --from-bar, --solo and --mute options into choices on an ExportStream. Take
 * only collects text while the arguments are scanned, and keeps a --bars error in parseError
 * instead of failing at once. Apply reports that error, resolves track names against the loaded
 * song, and turns bars into sample positions through BarStart and FindSamples before it mutes,
 * solos, sets the end and, for a fresh start, the start. RenderRequest and Describe read the first
 * and end that Apply set, so they give whole-song values only after Apply.
 */
#include "tools/songtool/selection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/export_stream.h"
#include "engine/song.h"
#include "tools/song_source/beat_time.h"
#include "tools/song_source/closest_name.h"
#include "tools/song_source/number_text.h"
#include "tools/songtool/exit_code.h"
#include "tools/songtool/song_input.h"

// When the option is one of these, *i moves past both the option and its value before the value is
// checked, so the caller goes on scanning after a bad value too; any other option returns 0 with
// *i unchanged.
int Selection::Take(const std::vector<std::string>& args, size_t* i) {
    const std::string& option = args[*i];
    if (option != "--bars" && option != "--from-bar" && option != "--solo" && option != "--mute") return 0;
    // A missing value returns kExitShowUsage with *i still on the option.
    if (*i + 1 >= args.size()) return kExitShowUsage;
    const std::string& value = args[++*i];
    ++*i;
    if (option == "--bars" || option == "--from-bar") {
        // Only one bar option may be given: a second --bars or --from-bar, or one of each, shows
        // usage.
        if (hasBars) return kExitShowUsage;
        hasBars = true;
        if (option == "--bars") {
            // Returns 1 even when the range is bad, so the rest of the arguments are still taken;
            // Apply prints parseError.
            ParseBars(value, &parseError);  // reported by Apply
            return 1;
        }
        hasFromBar = true;
        fresh = true;
        std::string error;
        // A dash is refused here because a range is a --bars value: "9-12" gets the --from-bar
        // message. ParseBars writes its own --bars message into the local error, which is thrown
        // away.
        if (value.find('-') != std::string::npos || !ParseBars(value, &error)) {
            parseError =
                "--from-bar takes the bar to start at, counted from 1, such as --from-bar 9; found \"" + value + "\"";
        }
        // ParseBars set lastBar to firstBar. Raising it to kMaxBar runs the stretch to the song's
        // end, because FindSamples cuts end at sampleCount.
        lastBar = kMaxBar;
    } else {
        (option == "--solo" ? soloNames : muteNames).push_back(value);
    }
    return 1;
}

// Every check comes before the first call that changes the stream, so a failure leaves the
// stream's choices as they were.
bool Selection::Apply(const SongInput& file, ExportStream* stream) {
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "songtool: %s\n", why.c_str());
        return false;
    };
    std::string error;
    if (!parseError.empty()) return fail(parseError);
    // Drops repeats: "--solo lead --solo 0", where track 0 is named lead, leaves one entry. The
    // first name that does not resolve stops the loop, and FindTrack has filled error.
    auto resolve = [&](const std::vector<std::string>& names, std::vector<int32_t>* tracks) {
        for (const std::string& name : names) {
            const int32_t t = FindTrack(name, file.trackNames, &error);
            if (t < 0) return false;
            if (std::find(tracks->begin(), tracks->end(), t) == tracks->end()) tracks->push_back(t);
        }
        return true;
    };
    if (!resolve(soloNames, &solo) || !resolve(muteNames, &mute)) return fail(file.path + ": " + error);
    const Song& song = stream->Source();
    const int32_t sampleCount = ExportStream::SampleCount(song);
    // Without bars the stretch is the whole rendered length, from 0 to sampleCount.
    first = 0;
    end = sampleCount;
    if (hasBars && !FindSamples(song.Tempo(), song.SampleRate(), file.beatsPerBar, sampleCount, &error)) {
        return fail(file.path + ": " + error);
    }
    for (const int32_t t : mute) stream->MuteTrack(t);
    stream->Solo(solo);
    stream->EndAfter(end);
    if (fresh) stream->StartAt(first);  // moves the end with it
    return true;
}

std::string Selection::Describe(const std::vector<std::string>& names, int32_t sampleRate) const {
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (hasBars) {
        char range[96];
        std::snprintf(range, sizeof range, " (%.3f .. %.3f s)", double(first) / sampleRate, double(end) / sampleRate);
        std::string which = (hasFromBar ? "from bar " : "bars ") + std::to_string(firstBar);
        if (!hasFromBar && lastBar != firstBar) which.append("-").append(std::to_string(lastBar));
        // Removes the closing ")" so that ", a fresh start)" closes it instead: "from bar 9
        // (16.000 .. 40.000 s, a fresh start)".
        if (fresh) range[std::strlen(range) - 1] = '\0';
        which.append(range);
        if (fresh) which.append(", a fresh start)");
        add(which);
    }
    // names is indexed by the track numbers Apply resolved, so it needs an entry for each track
    // the song has.
    for (const int32_t t : solo) add("solo " + names[size_t(t)]);
    for (const int32_t t : mute) add("mute " + names[size_t(t)]);
    return text;
}

// For exact --bars the stream renders from the song's start and writing begins at first. A fresh
// start has already moved the stream, so writing begins at its 0.
SongRender::Request Selection::RenderRequest() const {
    SongRender::Request request;
    // A fresh start has moved the song: its position 0 is sample first.
    request.first = fresh ? 0 : first;
    return request;
}

// Bar 1 starts at beat 0 and bar b at (b - 1) * beatsPerBar beats. If BeatTime::Make or ToSamples
// gives nothing, the result is INT32_MAX, which no sampleCount passes, so callers read it as past
// the end.
int64_t Selection::BarStart(int64_t bar, int32_t tempo, int32_t sampleRate, int32_t beatsPerBar) {
    const std::optional<BeatTime> beats = BeatTime::Make((bar - 1) * beatsPerBar, 1);
    const std::optional<int32_t> samples = beats ? beats->ToSamples(tempo, sampleRate) : std::nullopt;
    return samples ? *samples : INT32_MAX;
}

// The dash is looked for from index 1, so a leading minus stays with the first number. "-3" is
// read as -3 and refused for being below 1. "9-12" gives 9 and 12, and "9" gives 9 and 9.
bool Selection::ParseBars(const std::string& text, std::string* error) {
    const size_t dash = text.find('-', 1);
    const std::string a = text.substr(0, dash);
    const std::string b = dash == std::string::npos ? a : text.substr(dash + 1);
    // The kMaxBar cap keeps (lastBar + 1 - 1) * beatsPerBar in BarStart far inside int64.
    if (!NumberText::ParseInt(a, &firstBar) || !NumberText::ParseInt(b, &lastBar) || firstBar < 1 ||
        lastBar < firstBar || lastBar > kMaxBar) {
        *error =
            "--bars takes a range of bars such as 9-12 (from 1, the first no later than the last), or one bar "
            "such as 9; found \"" +
            text + "\"";
        return false;
    }
    return true;
}

// Only the first bar must start before sampleCount. The last may reach past it and is cut.
bool Selection::FindSamples(int32_t tempo, int32_t sampleRate, int32_t beatsPerBar, int32_t sampleCount,
                            std::string* error) {
    const int64_t start = BarStart(firstBar, tempo, sampleRate, beatsPerBar);
    if (start >= sampleCount) {
        // Counts the bars that start before sampleCount, a partial last one included. With
        // 96000-sample bars and sampleCount 200000, bars 2 and 3 start at 96000 and 192000, and
        // bar 4 at 288000 stops the loop: 3 bars.
        int64_t bars = 1;
        while (BarStart(bars + 1, tempo, sampleRate, beatsPerBar) < sampleCount) ++bars;
        *error = "bar " + std::to_string(firstBar) + " starts after the end of the song, which has " +
                 std::to_string(bars) + " bar" + (bars == 1 ? "" : "s") + " of " + std::to_string(beatsPerBar) +
                 " beats at " + std::to_string(tempo) + " bpm";
        return false;
    }
    // start < sampleCount <= INT32_MAX, so the cast keeps its value.
    first = int32_t(start);
    // The end is the start of the bar after lastBar: --bars 9-12 ends where bar 13 begins, unless
    // the song ends sooner.
    end = int32_t(std::min<int64_t>(BarStart(lastBar + 1, tempo, sampleRate, beatsPerBar), sampleCount));
    return true;
}

// An exact name is tried before a number, so a track named "2" wins over track index 2. A number
// counts only in 0 .. size - 1. Otherwise the error lists the tracks as "0 lead, 1 drums" and adds
// a suggestion when ClosestName::Find returns one.
int32_t Selection::FindTrack(const std::string& text, const std::vector<std::string>& names, std::string* error) {
    for (size_t t = 0; t < names.size(); ++t) {
        if (names[t] == text) return int32_t(t);
    }
    int64_t number = -1;
    if (NumberText::ParseInt(text, &number) && number >= 0 && number < int64_t(names.size())) return int32_t(number);
    std::string list;
    for (size_t t = 0; t < names.size(); ++t) list += (t == 0 ? "" : ", ") + std::to_string(t) + " " + names[t];
    const std::string closest = ClosestName::Find(text, names);
    *error = "no track \"" + text + "\"; " + (closest.empty() ? "" : "did you mean \"" + closest + "\"? ") +
             "the tracks are " + list;
    return -1;
}
