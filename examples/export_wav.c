/* export_wav OUT.wav: writes the song compiled into this program as a
 * 16-bit stereo WAV file, through the songplayer library: beside OUT.wav
 * first, then renamed over it once complete. The song comes
 * from a header that `songtool build SONG.txt --c-array song_data -o
 * song_data.h` wrote; build with
 *
 *     cc -I. export_wav.c $(pkg-config --cflags --libs songplayer)
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "song_data.h"
#include "songplayer.h"

enum { kFrames = 4096 };

static void PutLE(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = (uint8_t)(value >> (8 * i));
}

/* The 44-byte header of a 16-bit PCM WAV file. */
static void WavHeader(uint8_t header[44], uint32_t rate, uint32_t frames) {
    const uint32_t dataSize = frames * 4;
    memcpy(header, "RIFF", 4);
    PutLE(header + 4, dataSize + 36, 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    PutLE(header + 16, 16, 4);
    PutLE(header + 20, 1, 2); /* PCM */
    PutLE(header + 22, 2, 2); /* stereo */
    PutLE(header + 24, rate, 4);
    PutLE(header + 28, rate * 4, 4);
    PutLE(header + 32, 4, 2);
    PutLE(header + 34, 16, 2);
    memcpy(header + 36, "data", 4);
    PutLE(header + 40, dataSize, 4);
}

/* Writes every frame of the export; 0 when all went well. Values are
 * little-endian in the file, as on the machines this builds for. */
static int Export(songplayer* player, FILE* out) {
    const int32_t total = songplayer_sample_count(player);
    uint8_t header[44];
    WavHeader(header, (uint32_t)songplayer_sample_rate(player), (uint32_t)total);
    if (fwrite(header, 1, sizeof header, out) != sizeof header) return -1;
    static int16_t values[2 * kFrames];
    for (int32_t done = 0; done < total;) {
        const int32_t n = total - done < kFrames ? total - done : kFrames;
        if (songplayer_render_s16(player, values, n) != n) return -1;
        if (fwrite(values, sizeof values[0], 2 * (size_t)n, out) != 2 * (size_t)n) return -1;
        done += n;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: export_wav OUT.wav\n");
        return 2;
    }
    char error[256];
    songplayer* player = songplayer_load(song_data, song_data_size, error, sizeof error);
    if (player == NULL) {
        fprintf(stderr, "export_wav: %s\n", error);
        return 1;
    }
    char partial[4096];
    if (snprintf(partial, sizeof partial, "%s.partial", argv[1]) >= (int)sizeof partial) {
        fprintf(stderr, "export_wav: %s: the name is too long\n", argv[1]);
        songplayer_free(player);
        return 1;
    }
    FILE* out = fopen(partial, "wb");
    if (out == NULL) {
        fprintf(stderr, "export_wav: %s: %s\n", partial, strerror(errno));
        songplayer_free(player);
        return 1;
    }
    const int failed = Export(player, out);
    const int closed = fclose(out);
    songplayer_free(player);
    if (failed != 0 || closed != 0 || rename(partial, argv[1]) != 0) {
        fprintf(stderr, "export_wav: %s: write failed\n", argv[1]);
        remove(partial);
        return 1;
    }
    printf("wrote %s\n", argv[1]);
    return 0;
}
