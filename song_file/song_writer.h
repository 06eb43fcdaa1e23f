#pragma once

#include <cstdint>
#include <vector>

#include "song_file/song_model.h"

// Writes a SongModel as song data, the counterpart of the loader: each
// fixed record field by field as song_records.h lays it out, each track's
// events in time order (stable) as deltas.
class SongWriter {
public:
    static std::vector<uint8_t> Bytes(const SongModel& song);
};
