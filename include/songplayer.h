/* songplayer: plays song data with the built-in synthesizer, from C.
 *
 * A player holds one song, loaded from song data (as `songtool build`
 * writes it; `songtool build --c-array NAME` writes it as a C header to
 * compile in). It renders the song's export: 16-bit stereo, the same values
 * as `player -w` writes, whatever frame counts a program asks for. The data
 * is checked when loaded: bad data gives a message, never a crash.
 *
 * The synthesizer's settings (sample rate, tempo, noise sequence) are
 * shared by the whole process: load and render one player at a time, on
 * one thread at a time. */
#ifndef SONGPLAYER_H
#define SONGPLAYER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define SONGPLAYER_API
#else
#define SONGPLAYER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct songplayer songplayer;

/* Checks and loads size bytes of song data (not kept: the caller may free
 * them). Returns the player, or NULL with a message in error (cut to
 * error_size bytes, always ended with a 0 when error_size > 0; error may be
 * NULL). Loading allocates everything rendering needs. */
SONGPLAYER_API songplayer* songplayer_load(const void* data, size_t size, char* error, size_t error_size);

/* Frames (samples per channel) of the export: the song's length cut down
 * to whole blocks of 100, as player -w writes it. */
SONGPLAYER_API int32_t songplayer_sample_count(const songplayer* player);
/* Frames per second. */
SONGPLAYER_API int32_t songplayer_sample_rate(const songplayer* player);
/* Tracks in the song; the last is the master. */
SONGPLAYER_API int32_t songplayer_track_count(const songplayer* player);

/* Before the first render (they return 0 after it, or for a track or
 * frame out of range; 1 when done):
 *
 * Mutes track `track` (from 0): its sound is kept out of the tracks it
 * feeds, while its side-chain feeds (which make compressors duck) stay.
 * Muting the master makes the output silence. */
SONGPLAYER_API int songplayer_mute_track(songplayer* player, int32_t track);
/* Starts at frame `frame` of the song, as a sequencer starts from its
 * cursor: notes begun before it are left out, effects start without tails.
 * Rendering then gives frames `frame` to sample_count - 1. */
SONGPLAYER_API int songplayer_start_at(songplayer* player, int32_t frame);

/* Renders the next `frames` frames into out, interleaved left/right
 * (2 x frames values), going on where the last call stopped. Returns how
 * many frames came from the song; the rest, past its end, are silence.
 * The 16-bit form gives exactly the export's values; the float form gives
 * the same signal before its 16-bit conversion (full scale 1.0). The two
 * may be mixed: they go on from the same place. */
SONGPLAYER_API int32_t songplayer_render_s16(songplayer* player, int16_t* out, int32_t frames);
SONGPLAYER_API int32_t songplayer_render_float(songplayer* player, float* out, int32_t frames);

/* Frees the player (NULL is allowed). */
SONGPLAYER_API void songplayer_free(songplayer* player);

#ifdef __cplusplus
}
#endif

#endif
