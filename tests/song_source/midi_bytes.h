#pragma once

// Builds MIDI files byte by byte for the MIDI tests: a header, track
// chunks around event bytes written out by hand.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace midi_test {

using Bytes = std::vector<uint8_t>;

inline void PutBig(Bytes* out, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) out->push_back(uint8_t(value >> (8 * i)));
}

inline Bytes Chunk(const std::string& id, const Bytes& body) {
    Bytes out(id.begin(), id.end());
    PutBig(&out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A header chunk, then a track chunk for each body: the first track's
// events start at byte 22.
inline Bytes File(int format, int division, std::initializer_list<Bytes> tracks, int declared = -1) {
    Bytes header;
    PutBig(&header, uint32_t(format), 2);
    PutBig(&header, uint32_t(declared >= 0 ? declared : int(tracks.size())), 2);
    PutBig(&header, uint32_t(division), 2);
    Bytes out = Chunk("MThd", header);
    for (const Bytes& body : tracks) {
        const Bytes chunk = Chunk("MTrk", body);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace midi_test
