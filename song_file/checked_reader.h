#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "devices/packed_field.h"
#include "engine/song_records.h"
#include "song_file/decimal_text.h"

// Reads song data from an untrusted source (a file, a fuzzer's bytes): every
// read is checked against the end of the data, and the first that would
// pass it fails and says which field the data ends inside. The one reader of
// untrusted bytes; the loader's TrustedReader reads only data that passed
// SongCheck.
class CheckedReader {
public:
    explicit CheckedReader(std::span<const uint8_t> data) : data(data) {}

    // One field, as song_records::Fields hands it.
    template <typename T>
    bool operator()(T& field, const char* name) {
        if (Left() < int64_t(sizeof(T))) {
            return Fault(cursor, std::string("truncated: the data ends inside the ") + name + " (" +
                                     DecimalText(sizeof(T)) + " bytes needed, " + DecimalText(Left()) + " left)");
        }
        field = LoadField<T>(data.data() + cursor);
        cursor += int64_t(sizeof(T));
        return true;
    }

    // A whole record; false at the first field the data ends inside.
    template <typename Record>
    bool Read(Record& record) {
        return song_records::Fields(*this, record);
    }

    // Reads the count of a list of records of at least recordBytes each.
    bool Count(int32_t& count, const std::string& what, int64_t recordBytes) {
        const int64_t at = cursor;
        return (*this)(count, (what + " count").c_str()) && CheckCount(count, at, what, recordBytes);
    }

    // A count already read at offset at: >= 0, and leaving room for its records.
    bool CheckCount(int32_t count, int64_t at, const std::string& what, int64_t recordBytes) {
        const std::string field = what + " count";
        if (count < 0) return Fault(at, "negative " + field + " " + DecimalText(count));
        if (count * recordBytes > Left()) {
            return Fault(at, field + " " + DecimalText(count) + " cannot fit: at least " + DecimalText(recordBytes) +
                                 " bytes each, only " + DecimalText(Left()) + " bytes left");
        }
        return true;
    }

    // The next bytes, which the caller made sure are there (Left).
    std::span<const uint8_t> Take(int32_t bytes) {
        const std::span<const uint8_t> taken = data.subspan(size_t(cursor), size_t(bytes));
        cursor += bytes;
        return taken;
    }

    int64_t Left() const { return int64_t(data.size()) - cursor; }
    int64_t Position() const { return cursor; }

    // Why and where the last read failed.
    std::string fault;
    int64_t faultAt = -1;

private:
    bool Fault(int64_t at, std::string what) {
        faultAt = at;
        fault = std::move(what);
        return false;
    }

    std::span<const uint8_t> data;
    int64_t cursor = 0;
};
