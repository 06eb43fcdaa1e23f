// The C library's functions (include/songplayer.h): a song checked by
// SongCheck, then loaded, and its export stream.
#include "include/songplayer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "engine/export_stream.h"
#include "engine/song.h"
#include "song_file/song_check.h"

// Song is declared before ExportStream, so it is built first; the stream's constructor is handed
// that song, and reordering the two members would hand it one not yet built.
struct songplayer {
    explicit songplayer(const uint8_t* data) : song(data), stream(song) {}

    Song song;
    ExportStream stream;
};

namespace {

// Renders in pieces, so that no count of values passes int32.
template <typename Value>
int32_t Render(songplayer* player, Value* out, int32_t frames) {
    // Each piece is at most 2^20 frames, that is 2^21 interleaved values, so the count given to
    // Fill stays well inside int32. For example, 3,000,000 frames go as 1,048,576, 1,048,576 and
    // 902,848.
    constexpr int32_t kPiece = 1 << 20;
    int32_t fromSong = 0;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(frames - done, kPiece);
        // The offset is widened to size_t before doubling. Fill's value count is halved back to
        // frames, and the sum is how many frames the song itself supplied.
        fromSong += player->stream.Fill(out + 2 * size_t(done), 2 * n) / 2;
        done += n;
    }
    return fromSong;
}

// Copies at most size - 1 bytes and always ends with a terminator. A null buffer or a size of 0
// gets nothing.
void Say(const std::string& message, char* error, size_t size) {
    if (error == nullptr || size == 0) return;
    const size_t n = std::min(message.size(), size - 1);
    std::memcpy(error, message.data(), n);
    error[n] = '\0';
}

}  // namespace

extern "C" {

songplayer* songplayer_load(const void* data, size_t size, char* error, size_t error_size) {
    // Cleared first, so a load that succeeds leaves an empty message.
    Say("", error, error_size);
    // A null pointer with size 0 is not rejected here; it goes on to SongCheck as an empty span.
    if (data == nullptr && size > 0) {
        Say("no song data (a null pointer)", error, error_size);
        return nullptr;
    }
    try {
        const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), size);
        const SongCheck check(bytes);
        if (!check.passed) {
            Say("not song data that plays: " + check.error, error, error_size);
            return nullptr;
        }
        return new songplayer(bytes.data());
    } catch (const std::bad_alloc&) {
        Say("out of memory: the song needs more than this system allows", error, error_size);
        return nullptr;
    }
}

int32_t songplayer_sample_count(const songplayer* player) { return ExportStream::SampleCount(player->song); }

int32_t songplayer_sample_rate(const songplayer* player) { return player->song.SampleRate(); }

int32_t songplayer_track_count(const songplayer* player) { return player->song.TrackCount(); }

// A track index outside 0..TrackCount-1 returns 0 without touching the stream.
int songplayer_mute_track(songplayer* player, int32_t track) {
    if (track < 0 || track >= player->song.TrackCount()) return 0;
    return player->stream.MuteTrack(track) ? 1 : 0;
}

int songplayer_start_at(songplayer* player, int32_t frame) {
    // The song's end frame itself is accepted; anything past it, or negative, returns 0.
    if (frame < 0 || frame > player->stream.End()) return 0;
    return player->stream.StartAt(frame) ? 1 : 0;
}

int32_t songplayer_render_s16(songplayer* player, int16_t* out, int32_t frames) { return Render(player, out, frames); }

int32_t songplayer_render_float(songplayer* player, float* out, int32_t frames) { return Render(player, out, frames); }

void songplayer_free(songplayer* player) { delete player; }

}  // extern "C"
