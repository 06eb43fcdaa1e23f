/*
 * Renders a song block by block and hands out its values in any counts. RenderBlock picks, for
 * each frame, silence, the master or the summed solo tracks, and Fill copies them out, rendering a
 * new block only once the last is used up.
 */
#include "tools/songtool/song_stream.h"

#include <algorithm>
#include <cstring>

#include "app/wav_writer.h"
#include "engine/output_value.h"
#include "engine/song.h"

SongStream::SongStream(Song* song, const SongRender::Request& request)
    : song(song),
      request(request),
      block(2 * size_t(WavWriter::kBlockSamples)),
      master(2 * size_t(WavWriter::kBlockSamples)) {}

void SongStream::RenderBlock() {
    constexpr int32_t n = WavWriter::kBlockSamples;
    song->Render(master.data(), 2 * n);
    // With 100-sample blocks and end 250, the third block keeps 50 frames, so ready is 100 values.
    const int32_t count = std::min(n, request.end - position);
    for (int32_t i = 0; i < count; ++i) {
        if (request.silent && request.solo.empty()) {
            block[size_t(2 * i)] = 0;
            block[size_t(2 * i + 1)] = 0;
        } else if (request.solo.empty()) {
            block[size_t(2 * i)] = master[size_t(2 * i)];
            block[size_t(2 * i + 1)] = master[size_t(2 * i + 1)];
        } else {
            // Solo tracks are summed from their own channels, then converted and clamped as an
            // output value.
            double left = 0.0;
            double right = 0.0;
            for (const int32_t t : request.solo) {
                left += double(song->tracks[size_t(t)]->channels[0][size_t(i)]);
                right += double(song->tracks[size_t(t)]->channels[1][size_t(i)]);
            }
            block[size_t(2 * i)] = ClampedOutputValue(UnclampedOutputValue(left));
            block[size_t(2 * i + 1)] = ClampedOutputValue(UnclampedOutputValue(right));
        }
    }
    // position advances by a whole block even when fewer frames were kept.
    position += n;
    next = 0;
    ready = 2 * count;
}

int32_t SongStream::Fill(int16_t* values, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        if (next == ready) {
            if (position >= request.end) break;
            RenderBlock();
            continue;
        }
        const int32_t n = std::min(count - done, ready - next);
        std::memcpy(values + done, block.data() + next, sizeof(int16_t) * size_t(n));
        next += n;
        done += n;
    }
    // The rest, past the end, is zeroed.
    std::memset(values + done, 0, sizeof(int16_t) * size_t(count - done));
    return done;
}
