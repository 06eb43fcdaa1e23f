#pragma once

#include <cstdint>

#include "devices/packed_field.h"
#include "engine/song_records.h"

// Reads song data that is trusted: the embedded song, or data that passed
// SongCheck. No bounds check; untrusted bytes go through the song files'
// CheckedReader instead.
class TrustedReader {
public:
    explicit TrustedReader(const uint8_t* data) : cursor(data) {}

    template <typename T>
    bool operator()(T& field, const char* /*name*/) {
        field = LoadField<T>(cursor);
        cursor += sizeof field;
        return true;
    }

    template <typename Record>
    Record Read() {
        Record record{};
        song_records::Fields(*this, record);
        return record;
    }

    // A list's record count.
    int32_t Count() {
        int32_t count = 0;
        (*this)(count, "count");
        return count;
    }

    // Passes bytes the caller has read itself (a device's block).
    void Skip(int32_t bytes) { cursor += bytes; }

    const uint8_t* cursor;
};
