/*
 * Reads and writes the names side file that SongNames holds. FromSource copies the names, swings,
 * plays and patterns out of a parsed source, and Text writes them as lines. Parse reads such lines
 * back: it splits each line into words and hands it to ReadLine. ReadLine grows the per-track
 * vectors (tracks, devices, plays, swings) together with each track line, and puts play lines
 * under the last track and note lines in the last pattern, so the order of lines matters.
 * Recording lines are taken whole, before any word splitting.
 */
#include "tools/song_source/song_names.h"

#include <climits>
#include <filesystem>
#include <optional>

#include "tools/song_source/number_text.h"

namespace {

// The words of a line, split at spaces, tabs and carriage returns.
std::vector<std::string_view> Words(std::string_view line) {
    // Example: "  play hook\t32\r" gives "play", "hook" and "32"; an empty or all-blank line gives
    // no words.
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos) break;
        line = line.substr(start);
        const size_t stop = line.find_first_of(" \t\r");
        words.push_back(line.substr(0, stop));
        line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
    }
    return words;
}

// "play PATTERN AT TIMES TRANSPOSE", under the last track.
bool ReadPlay(const std::vector<std::string_view>& words, SongNames* names, std::string* why) {
    SongNames::Play play;
    // ReadLine calls this only with exactly five words and at least one track, so words[4] and
    // plays.back() exist.
    play.pattern = std::string(words[1]);
    const std::optional<BeatTime> at = BeatTime::ParseNumber(words[2]);
    int64_t times = 0;
    int64_t transpose = 0;
    // times must be at least 1 and fit in int32_t, and transpose must lie in -255..255. The
    // pattern word is only checked to be a name; no pattern of that name is looked up.
    if (!SongNames::IsName(words[1]) || !at || !NumberText::ParseInt(words[3], &times) ||
        !NumberText::ParseInt(words[4], &transpose) || times < 1 || times > INT32_MAX || transpose < -255 ||
        transpose > 255) {
        *why = "expected \"play PATTERN AT TIMES TRANSPOSE\"";
        return false;
    }
    play.at = *at;
    play.times = int32_t(times);
    play.transpose = int32_t(transpose);
    names->plays.back().push_back(std::move(play));
    return true;
}

// "note START LENGTH NOTE VELOCITY", in the last pattern.
bool ReadNote(const std::vector<std::string_view>& words, SongNames* names, std::string* why) {
    const std::optional<BeatTime> start = BeatTime::ParseNumber(words[1]);
    const std::optional<BeatTime> length = BeatTime::ParseNumber(words[2]);
    int64_t note = 0;
    int64_t velocity = 0;
    // note and velocity each lie in 0..255; start and length may be anything BeatTime::ParseNumber
    // accepts.
    if (!start || !length || !NumberText::ParseInt(words[3], &note) || !NumberText::ParseInt(words[4], &velocity) ||
        note < 0 || note > 255 || velocity < 0 || velocity > 255) {
        *why = "expected \"note START LENGTH NOTE VELOCITY\"";
        return false;
    }
    names->patterns.back().notes.push_back({*start, *length, int32_t(note), int32_t(velocity)});
    return true;
}

}  // namespace

SongNames SongNames::FromSource(const SongSource& song) {
    SongNames names;
    names.beatsPerBar = song.beatsPerBar;
    for (const SongSource::Track& track : song.tracks) {
        // Each track adds one entry to every per-track vector, so tracks, devices, swings and
        // plays keep the same length.
        names.tracks.push_back(track.name);
        names.devices.emplace_back();
        for (const SongSource::Device& device : track.devices) names.devices.back().push_back(device.name);
        names.swings.push_back(track.swing);
        names.plays.emplace_back();
        for (const SongSource::Play& play : track.plays) {
            names.plays.back().push_back({play.pattern, play.at, play.times, play.transpose});
        }
    }
    for (const SongSource::Pattern& pattern : song.patterns) {
        // Patterns keep their source order; recordings are left empty here.
        Pattern kept{pattern.name, pattern.length, {}, pattern.swing};
        for (const SongSource::Note& note : pattern.notes) {
            kept.notes.push_back({note.start, note.length, note.note, note.velocity});
        }
        names.patterns.push_back(std::move(kept));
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
        // The size checks guard the public per-track vectors, which may be shorter than tracks; a
        // track whose swing delay is zero writes no swing line.
        if (t < swings.size() && !swings[t].delay.IsZero()) {
            text += "swing " + swings[t].delay.Text() + " " + swings[t].step.Text() + "\n";
        }
        for (const Play& play : t < plays.size() ? plays[t] : std::vector<Play>()) {
            text += "play " + play.pattern + " " + play.at.Text() + " " + std::to_string(play.times) + " " +
                    std::to_string(play.transpose) + "\n";
        }
    }
    for (const Pattern& pattern : patterns) {
        text += "pattern " + pattern.name + " " + pattern.length.Text() + "\n";
        if (!pattern.swing.delay.IsZero()) {
            text += "swing " + pattern.swing.delay.Text() + " " + pattern.swing.step.Text() + "\n";
        }
        for (const Note& note : pattern.notes) {
            text += "note " + note.start.Text() + " " + note.length.Text() + " " + std::to_string(note.note) + " " +
                    std::to_string(note.velocity) + "\n";
        }
    }
    for (const std::string& recording : recordings) {
        // A newline in a path would split it into two lines on reading, so such a recording is
        // left out.
        if (recording.find('\n') == std::string::npos) text += "recording " + recording + "\n";
    }
    return text;
}

bool SongNames::IsName(std::string_view text) {
    if (text.empty()) return false;
    const char first = text[0];
    // The first character must be a letter or _, and later ones may also be digits or -: "kick-2"
    // passes, while "2kick" and "" do not.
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
        const std::vector<std::string_view> words = Words(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // The raw line is checked so that a path keeps its spaces. It must start with exactly
        // "recording " at its first column, and a trailing \r from CRLF line ends is dropped.
        if (constexpr std::string_view kRecording = "recording "; line.starts_with(kRecording)) {
            line.remove_prefix(kRecording.size());
            if (line.ends_with('\r')) line.remove_suffix(1);
            names->recordings.emplace_back(line);
            continue;
        }
        // Blank lines and lines whose first word starts with # are skipped. lineNumber still
        // counts them, from 1, so an error names the line's place in the file.
        if (words.empty() || words[0][0] == '#') continue;
        std::string why;
        if (!ReadLine(words, names, &why)) {
            *error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
    }
    return true;
}

bool SongNames::ReadLine(const std::vector<std::string_view>& words, SongNames* names, std::string* why) {
    auto fail = [&](const std::string& message) {
        *why = message;
        return false;
    };
    if (words[0] == "beatsPerBar") {
        int64_t beats = 0;
        if (words.size() != 2 || !NumberText::ParseInt(words[1], &beats) || beats < 1 || beats > 64) {
            return fail("expected \"beatsPerBar N\" with N 1..64");
        }
        names->beatsPerBar = int32_t(beats);
    } else if (words[0] == "play" && words.size() == 5 && !names->tracks.empty()) {
        return ReadPlay(words, names, why);
    } else if (words[0] == "swing" && words.size() == 3 && !names->tracks.empty()) {
        const std::optional<BeatTime> delay = BeatTime::ParseNumber(words[1]);
        const std::optional<BeatTime> step = BeatTime::ParseNumber(words[2]);
        if (!delay || !step || step->IsZero()) return fail("expected \"swing DELAY STEP\"");
        // Once any pattern line has been read, every swing goes to the last pattern; before that,
        // it goes to the last track.
        SongSource::Swing& swing = names->patterns.empty() ? names->swings.back() : names->patterns.back().swing;
        swing.delay = *delay;
        swing.step = *step;
    } else if (words[0] == "pattern" && words.size() == 3) {
        const std::optional<BeatTime> length = BeatTime::ParseNumber(words[2]);
        if (!IsName(words[1]) || !length) return fail("expected \"pattern NAME LENGTH\"");
        names->patterns.push_back({std::string(words[1]), *length, {}, {}});
    } else if (words[0] == "note" && words.size() == 5 && !names->patterns.empty()) {
        return ReadNote(words, names, why);
    } else if (words[0] == "track" && words.size() >= 2) {
        names->tracks.emplace_back(words[1]);
        names->plays.emplace_back();
        names->swings.emplace_back();
        names->devices.emplace_back();
        // The loop starts at 1, so the track's own name is checked as well; words from the third
        // on are that track's device names.
        for (size_t i = 1; i < words.size(); ++i) {
            if (!IsName(words[i])) return fail(std::string(1, '"').append(words[i]).append("\" is not a name"));
            if (i >= 2) names->devices.back().emplace_back(words[i]);
        }
    } else {
        return fail("expected \"track NAME DEVICE...\", \"beatsPerBar N\", a play, a pattern or a note");
    }
    return true;
}

std::string SongNames::PathFor(const std::string& songPath) {
    // "songs/a.bin" gives "songs/a.names", and a path with no extension gets ".names" appended.
    return std::filesystem::path(songPath).replace_extension(".names").string();
}
