#pragma once

#include <cstdint>
#include <functional>

#include "app/player.h"

// Sound that plays in place of the song as it stands (songtool play with a
// selection): render fills interleaved values on from where it last ended,
// for `seconds` of playback.
struct PlaybackFeed {
    std::function<void(int16_t* values, int32_t count)> render;
    double seconds = 0.0;
    int32_t sampleRate = 0;                                // of the values rendered
    int32_t ringMilliseconds = Player::kRingMilliseconds;  // how long after rendering it is heard
};

// The main thread's side of real-time playback: builds a Player for the
// song, switches playback on, shows the elapsed time until the song ends or
// the user stops it (Escape, Ctrl-C, SIGTERM, SIGHUP, SIGPIPE), then shuts
// down in order. Returns the exit code: 0 when playback ran, 1 when no audio
// output could be opened (said on stderr, prefixed with `program`, followed
// by the `instead` line). At the end it tells on stderr how much of one core
// the render thread kept busy and whether the output ran short. After a signal other than Ctrl-C, once everything
// is cleaned up, the process ends by that signal.
// With a feed, the feed plays instead of the song (songData is then not
// read), for its length, heard from the first moment; playback ends only
// once the output has taken its last sample (or the song's).
int PlayInRealTime(const uint8_t* songData, const char* program, const char* instead,
                   const PlaybackFeed* feed = nullptr);
