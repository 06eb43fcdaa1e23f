#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class Song;

// The song as its export hears it: rendered in blocks of 100 samples per
// channel (automation moves once per block, so the blocks are part of the
// output), converted to 16-bit, up to the export's end. The one place that
// drives rendering for an export: player -w, songtool render and play, the
// web page and the C library all take their values here.
//
// The mix is the master as the song converts it, silence when the master
// is muted, or the sum of the soloed tracks converted the same way. Values
// are handed out block by block (NextBlock) or in any count (Fill), which
// gives the same values. Allocates only when built and given a solo.
class ExportStream {
public:
    static constexpr int32_t kBlockSamples = 100;

    // song (not owned) must not have rendered yet.
    explicit ExportStream(Song& song);

    // The export's samples per channel: the song's length cut down to
    // whole blocks.
    static int32_t SampleCount(const Song& song);
    // The 44-byte RIFF/WAVE header of a 16-bit stereo export.
    static std::array<uint8_t, 44> WavHeader(int32_t sampleRate, int32_t sampleCount);

    // Choices, before the first block:
    //
    // Mutes track t (Song::MuteTrack); muting the master silences the mix.
    bool MuteTrack(int32_t t);
    // The mix becomes the sum of these tracks' channels 0/1 (after their
    // devices and gain); empty: the master.
    void Solo(const std::vector<int32_t>& tracks);
    // Starts at sample first of the song (Song::StartAt): position 0 is
    // sample first, and the end moves with it.
    bool StartAt(int32_t first);
    // Ends after `samples` samples per channel (from position 0).
    void EndAfter(int32_t samples) { end = samples; }

    // The song stops within a block once *stop is set (Song::StopWhen):
    // for a render that is being abandoned. Null: never.
    void StopWhen(const std::atomic<bool>* stop);

    // Renders the next block: its mix in BlockValues, every track's
    // channels in TrackChannel. Returns how many of its samples lie before
    // the end (0 once past it; the block is rendered whole all the same).
    int32_t NextBlock();
    // The mix of the block just rendered, interleaved, kBlockSamples frames.
    const int16_t* BlockValues() const { return values.data(); }
    // The mix of frame i of the block before conversion: left, right.
    std::array<double, 2> MixFrame(int32_t i) const;
    // Channel c of track t for the block just rendered.
    const float* TrackChannel(int32_t t, int32_t c) const;
    int32_t TrackCount() const;

    // Fills count interleaved values from where the last call stopped,
    // rendering blocks as needed; returns how many came from the song (the
    // rest, past the end, are 0). The float form gives the mix before its
    // 16-bit conversion, as floats.
    int32_t Fill(int16_t* out, int32_t count);
    int32_t Fill(float* out, int32_t count);
    // Whether every value before the end has been handed out.
    bool Done() const { return position >= end && next == ready; }

    // Samples per channel rendered, from position 0.
    int32_t Position() const { return position; }
    int32_t End() const { return end; }
    const Song& Source() const { return song; }

private:
    template <typename Value>
    int32_t Hand(Value* out, int32_t count);
    // Value k of the mix of the block just rendered, as Value.
    int16_t Take(int32_t k, const int16_t*) const { return values[size_t(k)]; }
    float Take(int32_t k, const float*) const { return float(MixFrame(k / 2)[size_t(k % 2)]); }

    Song& song;
    std::vector<int32_t> solo;
    bool silent = false;  // the master is muted
    int32_t end = 0;
    int32_t position = 0;                             // samples rendered
    std::array<int16_t, 2 * kBlockSamples> master{};  // the song's own output for the block
    std::array<int16_t, 2 * kBlockSamples> values{};  // the mix of the block
    int32_t next = 0;                                 // first value of the block not handed out by Fill
    int32_t ready = 0;                                // values of the block before the end
};
