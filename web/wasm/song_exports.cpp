// The page's way into the engine, as functions of the WebAssembly module
// (song.wasm): each instance (the audio worklet's, the export worker's, the
// page's own) holds one song, loaded from the embedded data, and its export
// stream, which the JavaScript side reads from a buffer of its memory.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/song_data.h"
#include "engine/export_stream.h"
#include "engine/song.h"

namespace {

std::unique_ptr<ExportStream> stream;  // goes before the song it reads
std::unique_ptr<Song> song;
std::vector<int16_t> buffer;  // interleaved stereo, for SongRender
std::array<uint8_t, 44> wavHeader{};

}  // namespace

extern "C" {

// Loads the song afresh (the next render starts at its beginning) and
// returns its sample rate. Allocates; rendering then does not.
int32_t SongLoad() {
    stream = nullptr;
    song = nullptr;  // its memory serves the new one
    song = std::make_unique<Song>(kSongData);
    stream = std::make_unique<ExportStream>(*song);
    return song->SampleRate();
}

// Samples per channel of the WAV export, as player -w writes it.
int32_t SongExportSamples() { return stream->End(); }

// The export's 44-byte RIFF/WAVE header, as player -w writes it.
const uint8_t* SongWavHeader() {
    wavHeader = ExportStream::WavHeader(song->SampleRate(), stream->End());
    return wavHeader.data();
}

// Where SongRender writes: room for frames samples per channel, 16-bit
// stereo interleaved. Allocates when it grows: call before playing.
int16_t* SongBuffer(int32_t frames) {
    if (buffer.size() < 2 * size_t(frames)) buffer.resize(2 * size_t(frames));
    return buffer.data();
}

// Renders the next frames samples per channel (at most what SongBuffer made
// room for) into the buffer: the export's values, whatever the counts.
void SongRender(int32_t frames) { stream->Fill(buffer.data(), 2 * frames); }

}  // extern "C"
