// The page's way into the engine, as functions of the WebAssembly module
// (song.wasm): each instance (the audio worklet's, the export worker's, the
// page's own) holds one song, loaded from the embedded data, and renders it
// into a buffer of its memory that the JavaScript side reads.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/wav_writer.h"
#include "data/song_data.h"
#include "engine/song.h"
#include "engine/wav_header.h"

namespace {

// The engine moves automation once per call of Song::Render, so its output
// depends on where calls begin: rendered in player -w's blocks, whatever
// the caller asks for at a time, it is the export's.
constexpr int32_t kBlock = WavWriter::kBlockSamples;

std::unique_ptr<Song> song;
std::vector<int16_t> buffer;              // interleaved stereo, for SongRender
std::array<int16_t, 2 * kBlock> block{};  // the last block rendered
int32_t blockTaken = kBlock;              // samples per channel of it already handed out
std::array<uint8_t, 44> wavHeader{};

}  // namespace

extern "C" {

// Loads the song afresh (the next render starts at its beginning) and
// returns its sample rate. Allocates; rendering then does not.
int32_t SongLoad() {
    song = nullptr;  // its memory serves the new one
    song = std::make_unique<Song>(kSongData);
    blockTaken = kBlock;
    return song->sampleRate;
}

// Samples per channel of the WAV export: the song's length cut down to the
// whole blocks that player -w renders (WavWriter::SampleCount).
int32_t SongExportSamples() { return song->LengthInSamples() / kBlock * kBlock; }

// The export's 44-byte RIFF/WAVE header, as player -w writes it.
const uint8_t* SongWavHeader() {
    wavHeader = PcmWavHeader(2, song->sampleRate, SongExportSamples());
    return wavHeader.data();
}

// Where SongRender writes: room for frames samples per channel, 16-bit
// stereo interleaved. Allocates when it grows: call before playing.
int16_t* SongBuffer(int32_t frames) {
    if (buffer.size() < 2 * size_t(frames)) buffer.resize(2 * size_t(frames));
    return buffer.data();
}

// Renders the next frames samples per channel (at most what SongBuffer made
// room for) into the buffer.
void SongRender(int32_t frames) {
    int16_t* out = buffer.data();
    for (int32_t done = 0; done < frames;) {
        if (blockTaken == kBlock) {
            song->Render(block.data(), 2 * kBlock);
            blockTaken = 0;
        }
        const int32_t n = std::min(frames - done, kBlock - blockTaken);
        std::copy_n(block.data() + 2 * blockTaken, 2 * n, out + 2 * done);
        blockTaken += n;
        done += n;
    }
}

}  // extern "C"
