/*
 * Maps a track argument to an index and cuts that track's left and right feeds out of the song's
 * routing before rendering.
 */
#include "tools/songtool/track_choice.h"

#include <algorithm>

#include "engine/song.h"
#include "tools/song_source/closest_name.h"
#include "tools/song_source/number_text.h"

int32_t TrackChoice::Find(const std::string& text, const std::vector<std::string>& names, std::string* error) {
    for (size_t t = 0; t < names.size(); ++t) {
        // An exact name wins over a number, so a track named "2" is found by name even when index
        // 2 is another track.
        if (names[t] == text) return int32_t(t);
    }
    int64_t number = -1;
    // Only numbers from 0 to one less than the track count are accepted; anything else falls
    // through to the error.
    if (NumberText::ParseInt(text, &number) && number >= 0 && number < int64_t(names.size())) return int32_t(number);
    std::string list;
    // For names drums and bass this gives "0 drums, 1 bass".
    for (size_t t = 0; t < names.size(); ++t) list += (t == 0 ? "" : ", ") + std::to_string(t) + " " + names[t];
    const std::string closest = ClosestName::Find(text, names);
    *error = "no track \"" + text + "\"; " + (closest.empty() ? "" : "did you mean \"" + closest + "\"? ") +
             "the tracks are " + list;
    return -1;
}

void TrackChoice::Mute(Song* song, int32_t track) {
    for (auto& later : song->tracks) {
        std::erase_if(later->inputs, [track](const TrackInput& input) {
            // Inputs starting at channel 0 or 1 go; those starting at channel 2 or above stay.
            return input.sourceTrack == track && input.firstChannel < 2;
        });
    }
}
