#pragma once

#include <cstdint>
#include <span>

#include "engine/song_writer.h"

// Song data back into the SongWriter model, whose Bytes() writes it again
// byte for byte: event deltas become absolute times (deltas are never
// negative, so the times are already in order) and every device keeps its
// saved-state block as it is.
class SongDecoder {
public:
    // False if the data is not a whole, well-formed song (check it with
    // SongCheck first for a reason).
    static bool Decode(std::span<const uint8_t> data, SongWriter* song);
};
