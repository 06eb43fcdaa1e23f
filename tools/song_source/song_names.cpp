#include "tools/song_source/song_names.h"

#include <filesystem>

#include "tools/song_source/number_text.h"

SongNames SongNames::FromSource(const SongSource& song) {
    SongNames names;
    names.beatsPerBar = song.beatsPerBar;
    for (const SongSource::Track& track : song.tracks) {
        names.tracks.push_back(track.name);
        names.devices.emplace_back();
        for (const SongSource::Device& device : track.devices) names.devices.back().push_back(device.name);
    }
    return names;
}

std::string SongNames::Text(const std::string& songName) const {
    std::string text = "# names for " + songName + ", written by songtool build\n";
    text += "beatsPerBar " + std::to_string(beatsPerBar) + "\n";
    for (size_t t = 0; t < tracks.size(); ++t) {
        text += "track " + tracks[t];
        for (const std::string& device : devices[t]) text += " " + device;
        text += "\n";
    }
    return text;
}

bool SongNames::IsName(std::string_view text) {
    if (text.empty()) return false;
    const char first = text[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
    for (const char c : text) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool SongNames::Parse(std::string_view text, SongNames* names, std::string* error) {
    *names = SongNames();
    int32_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        std::vector<std::string_view> words;
        while (!line.empty()) {
            const size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string_view::npos) break;
            line = line.substr(start);
            const size_t stop = line.find_first_of(" \t\r");
            words.push_back(line.substr(0, stop));
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
        }
        if (words.empty() || words[0][0] == '#') continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (words[0] == "beatsPerBar") {
            int64_t beats = 0;
            if (words.size() != 2 || !NumberText::ParseInt(words[1], &beats) || beats < 1 || beats > 64) {
                return fail("expected \"beatsPerBar N\" with N 1..64");
            }
            names->beatsPerBar = int32_t(beats);
        } else if (words[0] == "track" && words.size() >= 2) {
            names->tracks.emplace_back(words[1]);
            names->devices.emplace_back();
            for (size_t i = 1; i < words.size(); ++i) {
                if (!IsName(words[i])) return fail(std::string(1, '"').append(words[i]).append("\" is not a name"));
                if (i >= 2) names->devices.back().emplace_back(words[i]);
            }
        } else {
            return fail("expected \"track NAME DEVICE...\" or \"beatsPerBar N\"");
        }
    }
    return true;
}

std::string SongNames::PathFor(const std::string& songPath) {
    return std::filesystem::path(songPath).replace_extension(".names").string();
}
