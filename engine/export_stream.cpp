/*
 * Renders a song block by block and hands interleaved stereo samples to callers in chunks of any
 * size, as 16-bit or float values. Muting, soloing, a start offset and a stop flag are set up
 * before reading. Every block is rendered in full, but only the samples before end are handed out.
 */
#include "engine/export_stream.h"

#include <algorithm>

#include "engine/output_value.h"
#include "engine/song.h"
#include "engine/wav_header.h"

ExportStream::ExportStream(Song& song) : song(song), end(SampleCount(song)) {}

// Rounds down to whole blocks. Example: with n-sample blocks, a length of 10n + 5 gives 10n.
int32_t ExportStream::SampleCount(const Song& song) { return song.LengthInSamples() / kBlockSamples * kBlockSamples; }

std::array<uint8_t, 44> ExportStream::WavHeader(int32_t sampleRate, int32_t sampleCount) {
    return PcmWavHeader(2, sampleRate, sampleCount);
}

bool ExportStream::MuteTrack(int32_t t) {
    if (!song.MuteTrack(t)) return false;
    // The last track is the one MixFrame reads as the master, so muting it silences the whole
    // export.
    if (t + 1 == song.TrackCount()) silent = true;
    return true;
}

void ExportStream::Solo(const std::vector<int32_t>& tracks) { solo = tracks; }

bool ExportStream::StartAt(int32_t first) {
    if (!song.StartAt(first)) return false;
    // A negative first leaves the length unchanged.
    end -= std::max(first, 0);
    return true;
}

void ExportStream::StopWhen(const std::atomic<bool>* stop) { song.StopWhen(stop); }

int32_t ExportStream::NextBlock() {
    constexpr int32_t n = kBlockSamples;
    song.Render(master.data(), 2 * n);
    for (int32_t i = 0; i < n; ++i) {
        if (solo.empty()) {
            // The song's own conversion, so the mix is its output to the bit.
            values[size_t(2 * i)] = silent ? 0 : master[size_t(2 * i)];
            values[size_t(2 * i + 1)] = silent ? 0 : master[size_t(2 * i + 1)];
        } else {
            // With a solo list, the listed tracks are summed and converted here instead of using
            // the song's master output.
            const std::array<double, 2> frame = MixFrame(i);
            values[size_t(2 * i)] = ClampedOutputValue(UnclampedOutputValue(frame[0]));
            values[size_t(2 * i + 1)] = ClampedOutputValue(UnclampedOutputValue(frame[1]));
        }
    }
    // The last block can be partial once StartAt has shifted end. Example: end 10n - 30 gives n -
    // 30 on the tenth block.
    const int32_t count = std::clamp(end - position, 0, n);
    position += n;
    next = 0;
    ready = 2 * count;
    return count;
}

std::array<double, 2> ExportStream::MixFrame(int32_t i) const {
    std::array<double, 2> frame{};
    if (solo.empty()) {
        if (silent) return frame;
        const int32_t master = song.TrackCount() - 1;
        return {song.Channel(master, 0)[i], song.Channel(master, 1)[i]};
    }
    for (const int32_t t : solo) {
        frame[0] += double(song.Channel(t, 0)[i]);
        frame[1] += double(song.Channel(t, 1)[i]);
    }
    return frame;
}

const float* ExportStream::TrackChannel(int32_t t, int32_t c) const { return song.Channel(t, c); }

int32_t ExportStream::TrackCount() const { return song.TrackCount(); }

int32_t ExportStream::Fill(int16_t* out, int32_t count) { return Hand(out, count); }

int32_t ExportStream::Fill(float* out, int32_t count) { return Hand(out, count); }

template <typename Value>
int32_t ExportStream::Hand(Value* out, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        // A new block is rendered only once the last one is used up, and none is rendered once
        // position reaches end.
        if (next == ready) {
            if (position >= end) break;
            NextBlock();
            continue;
        }
        const int32_t n = std::min(count - done, ready - next);
        for (int32_t k = 0; k < n; ++k) out[done + k] = Take(next + k, out);
        next += n;
        done += n;
    }
    // The rest of out is zeroed; the return value tells how many values are real.
    std::fill(out + done, out + count, Value(0));
    return done;
}
