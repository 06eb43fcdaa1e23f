#pragma once

// Short songs for playback tests, and the 16-bit audio they become.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "song_file/song_writer.h"

namespace test {

constexpr int32_t kRate = 44100;

// One FM voice playing a few notes through a master bus: sound from the
// first sample, no automation, and a single instrument drawing noise, so
// that the rendered samples do not depend on the block sizes used.
inline std::vector<uint8_t> ShortSong(double seconds) {
    SongModel song(120, kRate, seconds);
    SongModel::Track& lead = song.AddTrack(0.9f);
    lead.AddDevice(0, {0.0f, 0.0f,  0.5f, 0.1f, 0.35f, 0.05f, 0.3f, 0.6f, 0.2f, 0.2f, 0.0f, 0.5f,
                       0.0f, 0.02f, 0.3f, 0.7f, 0.25f, 0.7f,  0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f});
    const uint8_t notes[] = {57, 60, 64, 69, 64, 60};
    const int32_t step = kRate / 4;
    int32_t index = 0;
    for (int32_t start = 0; start < int32_t(seconds * kRate); start += step) {
        lead.Note(start, step * 3 / 4, notes[index++ % 6], 110);
    }
    song.AddTrack().Input(0);
    return SongWriter::Bytes(song);
}

inline std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::vector<int16_t> Samples(const std::string& bytes, size_t from = 0) {
    std::vector<int16_t> values(bytes.size() > from ? (bytes.size() - from) / 2 : 0);
    if (!values.empty()) std::memcpy(values.data(), bytes.data() + from, values.size() * 2);
    return values;
}

// The samples of a PCM WAV file's "data" chunk (chunks walked, not assumed).
inline std::vector<int16_t> WavSamples(const std::string& file) {
    size_t at = 12;
    while (at + 8 <= file.size()) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (file.compare(at, 4, "data") == 0) {
            const size_t end = std::min(file.size(), at + 8 + size);
            return Samples(file.substr(0, end), at + 8);
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// Index of the first nonzero value, or the size.
inline size_t FirstSound(const std::vector<int16_t>& values) {
    size_t i = 0;
    while (i < values.size() && values[i] == 0) ++i;
    return i;
}

}  // namespace test
