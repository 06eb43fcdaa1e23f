#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/automation_point.h"
#include "engine/song_records.h"
#include "engine/track_input.h"
#include "song_file/checked_reader.h"

class SongModel;

// Walks song data from an untrusted source front to back with the
// CheckedReader (the loader, which trusts its data, reads only what passed
// SongCheck), and hands each record to a Visitor; the first fault stops the walk and
// says why and where:
//
//     "byte B, track T, device D (name), event E: what is wrong"
//
// It checks the structure only: every field and block lies within the data,
// every count is >= 0 and leaves room for its records, event times stay
// within 32 bits, and nothing follows the last track. What the values mean
// (type codes, indices, ranges) is the visitor's to check: SongCheck does,
// and Decode builds the SongModel that songtool dump writes out.
// One pass; nothing is copied but what the visitor keeps.
class SongDecoder {
public:
    using HeaderRecord = song_records::Header;
    struct InputRecord {
        int64_t at = 0;  // offset of the record in the data
        TrackInput input;
    };
    struct DeviceRecord {
        int64_t at = 0;  // of the type code
        uint8_t type = 0;
        std::span<const uint8_t> block;  // the saved state, within the data
    };
    struct EventRecord {
        int64_t at = 0;
        int32_t time = 0;  // absolute: the running sum of the deltas, samples
        uint8_t kind = 0;
        uint8_t note = 0;
        uint8_t velocity = 0;
    };
    struct AutomationRecord {
        int64_t at = 0;
        int32_t device = 0;
        int32_t parameter = 0;
        int32_t pointCount = 0;  // >= 0, and the points can fit
    };
    struct PointRecord {
        int64_t at = 0;
        int32_t index = 0;  // in its automation
        AutomationPoint point;
    };

    // Receives the records in data order. Each call returns true to go on,
    // or refuses its record with SongDecoder::Fail, which stops the walk.
    class Visitor {
    public:
        virtual ~Visitor() = default;
        // The header's first three fields, then its track count (>= 0, and
        // the tracks can fit): a header whose values are wrong is refused for
        // them before its count is looked at.
        virtual bool Header(SongDecoder&, const HeaderRecord&) { return true; }
        virtual bool TrackCount(SongDecoder&, int32_t /*count*/) { return true; }
        // at: the offset of the track's gain, its first field.
        virtual bool TrackStart(SongDecoder&, int32_t /*index*/, int64_t /*at*/, float /*gain*/) { return true; }
        virtual bool Input(SongDecoder&, const InputRecord&) { return true; }
        virtual bool Device(SongDecoder&, const DeviceRecord&) { return true; }
        virtual bool Event(SongDecoder&, const EventRecord&) { return true; }
        virtual bool Automation(SongDecoder&, const AutomationRecord&) { return true; }
        virtual bool Point(SongDecoder&, const PointRecord&) { return true; }
        // After the track's last record.
        virtual bool TrackEnd(SongDecoder&, int32_t /*index*/) { return true; }
    };

    explicit SongDecoder(std::span<const uint8_t> data) : reader(data) {}

    // Walks the whole data; true if every record lies within it and the
    // visitor accepted each one.
    bool Walk(Visitor& visitor);

    // Decodes data into song (its events at absolute times), which
    // SongWriter writes as the same data again. False with *error (if given) when the
    // data is not well-formed; the values are not checked (SongCheck).
    static bool Decode(std::span<const uint8_t> data, SongModel* song, std::string* error = nullptr);
    // As Decode, but each device keeps of its block only the values of its
    // type's parameters (none for the sampler's recording): what a tool that
    // judges devices by their settings needs, without a second copy of
    // large blocks.
    static bool DecodeSettings(std::span<const uint8_t> data, SongModel* song);

    // Records the fault at offset, placed at the record being read, and
    // returns false. For a fault found after the track's records:
    // FailAtDevice names device `device` of type code `type` of that track.
    bool Fail(int64_t offset, const std::string& what);
    bool FailAtDevice(int64_t offset, int32_t device, int32_t type, const std::string& what);

    // Where the walk stopped: the end of the data once it passed.
    int64_t Position() const { return reader.Position(); }

    // "byte B, track T, ...: what"; empty while there is no fault.
    std::string error;
    int64_t errorOffset = -1;  // bytes from the start of the data to the field at fault
    int32_t errorTrack = -1;   // the track at fault, or -1
    int32_t errorDevice = -1;  // the device of that track at fault, or -1

private:
    static bool Decode(std::span<const uint8_t> data, SongModel* song, std::string* error, bool settingsOnly);
    bool Track(Visitor& visitor, int32_t index);
    bool Inputs(Visitor& visitor);
    bool Devices(Visitor& visitor);
    bool Events(Visitor& visitor);
    bool Automations(Visitor& visitor);

    // Reads a count of records of at least recordBytes each, then each
    // record with readOne(index), which messages place as `item` index.
    template <typename ReadOne>
    bool List(const char* item, int64_t recordBytes, ReadOne readOne);
    // Reads one record, or fails where the reader found the data broken.
    template <typename Record>
    bool Read(Record& record);
    // Reads a record count that must be >= 0 and leave room for that many
    // records of at least recordBytes each.
    bool ReadCount(int32_t& count, const char* what, int64_t recordBytes);

    CheckedReader reader;
    // Where the walk is, for messages; -1 where it does not apply.
    int32_t whereTrack = -1;
    int32_t whereDevice = -1;
    int32_t whereType = -1;           // type code of that device
    const char* whereItem = nullptr;  // "input", "event", "automation"
    int64_t whereItemIndex = -1;
};
