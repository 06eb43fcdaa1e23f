// The one bounds-checked reader of song data: what it hands a visitor, the
// structural faults it reports by itself, and what it leaves to the visitor.
#include "song_file/song_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "song_file/song_writer.h"
#include "tests/support/song_bytes.h"

namespace {

using test::Bytes;

template <typename T>
Bytes Patched(Bytes bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

// Two tracks with one record of every kind. Byte offsets, worked out from
// the layout by hand:
//   0 tempo, 4 sample rate, 8 length, 16 track count
//   track 0: 20 gain, 24 input count (0), 28 device count (1),
//     32 type code (eq), 33 block size (12), 37..48 block,
//     49 event count (2), 53 event 0, 60 event 1,
//     67 automation count (1), 71 device index, 75 parameter index,
//     79 point count (2), 83 point 0, 91 point 1
//   track 1: 99 gain, 103 input count (1), 107 input 0,
//     119 device count (0), 123 event count (0), 127 automation count (0);
//   131 bytes in all
SongModel SmallModel() {
    SongModel writer(120, 8000, 1.0);
    writer.AddTrack().AddDevice(4, {0.5f, 0.25f}).Note(0, 10, 60).Automate(0, 3, {{0, 0.0f}, {100, 1.0f}});
    writer.AddTrack(0.5f).Input(0, 0.75f, 2);
    return writer;
}

// Writes down every record it is handed, with its offset.
class Recorder final : public SongDecoder::Visitor {
public:
    bool Header(SongDecoder&, const SongDecoder::HeaderRecord& h) override {
        return Log("header " + std::to_string(h.tempo) + " " + std::to_string(h.sampleRate) + " " +
                   std::to_string(h.length));
    }
    bool TrackCount(SongDecoder&, int32_t count) override { return Log("tracks " + std::to_string(count)); }
    bool TrackStart(SongDecoder&, int32_t index, int64_t at, float gain) override {
        return Log("track " + std::to_string(index) + " @" + std::to_string(at) + " gain " + std::to_string(gain));
    }
    bool Input(SongDecoder&, const SongDecoder::InputRecord& r) override {
        return Log("input @" + std::to_string(r.at) + " " + std::to_string(r.input.sourceTrack) + " " +
                   std::to_string(r.input.firstChannel) + " " + std::to_string(r.input.gain));
    }
    bool Device(SongDecoder&, const SongDecoder::DeviceRecord& r) override {
        return Log("device @" + std::to_string(r.at) + " type " + std::to_string(r.type) + " block " +
                   std::to_string(r.block.size()) + " bytes");
    }
    bool Event(SongDecoder&, const SongDecoder::EventRecord& r) override {
        return Log("event @" + std::to_string(r.at) + " time " + std::to_string(r.time) + " " + std::to_string(r.kind) +
                   " " + std::to_string(r.note) + " " + std::to_string(r.velocity));
    }
    bool Automation(SongDecoder&, const SongDecoder::AutomationRecord& r) override {
        return Log("automation @" + std::to_string(r.at) + " device " + std::to_string(r.device) + " parameter " +
                   std::to_string(r.parameter) + " points " + std::to_string(r.pointCount));
    }
    bool Point(SongDecoder&, const SongDecoder::PointRecord& r) override {
        return Log("point @" + std::to_string(r.at) + " #" + std::to_string(r.index) + " " +
                   std::to_string(r.point.time) + " " + std::to_string(r.point.value));
    }
    bool TrackEnd(SongDecoder&, int32_t index) override { return Log("end " + std::to_string(index)); }

    std::vector<std::string> log;

private:
    bool Log(const std::string& line) {
        log.push_back(line);
        return true;
    }
};

TEST(SongDecoder, HandsTheVisitorEveryRecordInDataOrderWithItsOffset) {
    const Bytes bytes = SongWriter::Bytes(SmallModel());
    ASSERT_EQ(bytes.size(), 131u);
    SongDecoder decoder(bytes);
    Recorder recorder;
    ASSERT_TRUE(decoder.Walk(recorder)) << decoder.error;
    const std::vector<std::string> expected = {
        "header 120 8000 1.000000",
        "tracks 2",
        "track 0 @20 gain 1.000000",
        "device @32 type 4 block 12 bytes",
        "event @53 time 0 0 60 100",
        "event @60 time 10 1 60 0",
        "automation @71 device 0 parameter 3 points 2",
        "point @83 #0 0 0.000000",
        "point @91 #1 100 1.000000",
        "end 0",
        "track 1 @99 gain 0.500000",
        "input @107 0 2 0.750000",
        "end 1",
    };
    EXPECT_EQ(recorder.log, expected);
    EXPECT_EQ(decoder.Position(), 131);
    EXPECT_EQ(decoder.error, "");
}

TEST(SongDecoder, DecodesIntoAWriterThatWritesTheSameBytes) {
    SongModel original = SmallModel();
    original.tracks[0].Note(5000, 7, 70, 3);
    original.tracks[0].events.push_back({9000, 7, 255, 255});  // a kind the renderer skips
    original.tracks[1].devices.push_back({2, test::SamplerBlock(2, 1280)});
    const Bytes bytes = SongWriter::Bytes(original);
    SongModel decoded(0, 0, 0.0);
    ASSERT_TRUE(SongDecoder::Decode(bytes, &decoded));
    EXPECT_EQ(SongWriter::Bytes(decoded), bytes);
    // Deltas come back as absolute times.
    ASSERT_EQ(decoded.tracks[0].events.size(), 5u);
    EXPECT_EQ(decoded.tracks[0].events[2].time, 5000);
    EXPECT_EQ(decoded.tracks[0].events[3].time, 5007);
    EXPECT_EQ(decoded.tracks[0].events[4].time, 9000);
    EXPECT_EQ(decoded.tracks[1].devices[0].state, test::SamplerBlock(2, 1280));
}

// Faults of the structure, each found by the decoder alone, with the
// message songtool check prints for it.
TEST(SongDecoder, ReportsWhyAndWhereTheStructureBreaks) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    const Bytes small = SongWriter::Bytes(SmallModel());
    Bytes trailing = small;
    trailing.push_back(0);
    const Case cases[] = {
        {"empty", Bytes(), "byte 0: truncated: the data ends inside the tempo (4 bytes needed, 0 left)"},
        {"cut in the header", Bytes(small.begin(), small.begin() + 18),
         "byte 16: truncated: the data ends inside the track count (4 bytes needed, 2 left)"},
        {"negative track count", Patched(small, 16, int32_t(-3)), "byte 16: negative track count -3"},
        {"track count beyond the data", Patched(small, 16, int32_t(7)),
         "byte 16: track count 7 cannot fit: at least 20 bytes each, only 111 bytes left"},
        {"block past the end", Patched(small, 33, int32_t(500)),
         "byte 33, track 0, device 0 (eq): truncated: a block of 500 bytes, only 94 left"},
        {"negative block size", Patched(small, 33, int32_t(-1)),
         "byte 33, track 0, device 0 (eq): negative block size -1"},
        {"negative delta", Patched(small, 60, int32_t(-10)), "byte 60, track 0, event 1: negative delta -10"},
        {"event time past 32 bits", Patched(small, 53, int32_t(INT32_MAX)),
         "byte 60, track 0, event 1: delta 10 takes the event time to 2147483657 samples, past the 32-bit limit "
         "2147483647"},
        {"point count beyond the data", Patched(small, 79, int32_t(50)),
         "byte 79, track 0, automation 0: point count 50 cannot fit: at least 8 bytes each, only 48 bytes left"},
        {"cut inside the second track", Bytes(small.begin(), small.begin() + 105),
         "byte 103, track 1: truncated: the data ends inside the input count (4 bytes needed, 2 left)"},
        {"trailing byte", trailing, "byte 131: 1 trailing bytes after the last track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongDecoder decoder(c.bytes);
        SongDecoder::Visitor accepting;
        EXPECT_FALSE(decoder.Walk(accepting));
        EXPECT_EQ(decoder.error, c.error);
        SongModel song(0, 0, 0.0);
        std::string error;
        EXPECT_FALSE(SongDecoder::Decode(c.bytes, &song, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(SongDecoder, LeavesWhatTheValuesMeanToTheVisitor) {
    // Each is refused by songtool check, but lies within the data.
    const Bytes small = SongWriter::Bytes(SmallModel());
    const Bytes values[] = {
        Patched(small, 0, int32_t(0)),                                // tempo 0
        Patched(small, 20, std::numeric_limits<float>::quiet_NaN()),  // track gain
        Patched(small, 32, uint8_t(200)),                             // type code
        Patched(small, 71, int32_t(9)),                               // automation of device 9
        Patched(small, 91, int32_t(-4)),                              // point time before the song start
        Patched(small, 107, int32_t(1)),                              // input from its own track
    };
    for (const Bytes& bytes : values) {
        SongModel song(0, 0, 0.0);
        std::string error;
        EXPECT_TRUE(SongDecoder::Decode(bytes, &song, &error)) << error;
        EXPECT_EQ(SongWriter::Bytes(song), bytes);
    }
}

// Refuses the second event of a track, and every track at its end.
class Refuser final : public SongDecoder::Visitor {
public:
    bool Event(SongDecoder& decoder, const SongDecoder::EventRecord& r) override {
        return r.time == 0 || decoder.Fail(r.at, "the second event");
    }
    bool TrackEnd(SongDecoder& decoder, int32_t) override { return decoder.FailAtDevice(32, 0, 4, "after the track"); }
};

TEST(SongDecoder, AVisitorsRefusalStopsTheWalkAndIsPlacedLikeItsOwn) {
    const Bytes bytes = SongWriter::Bytes(SmallModel());
    SongDecoder decoder(bytes);
    Refuser refuser;
    EXPECT_FALSE(decoder.Walk(refuser));
    EXPECT_EQ(decoder.error, "byte 60, track 0, event 1: the second event");
    EXPECT_EQ(decoder.errorOffset, 60);
    EXPECT_EQ(decoder.errorTrack, 0);
    EXPECT_EQ(decoder.errorDevice, -1);
    EXPECT_EQ(decoder.Position(), 67);  // the walk stopped after that event

    // Without events, the track end refuses, naming a device of the track.
    SongModel quiet = SmallModel();
    quiet.tracks[0].events.clear();
    const Bytes quietBytes = SongWriter::Bytes(quiet);
    SongDecoder second(quietBytes);
    EXPECT_FALSE(second.Walk(refuser));
    EXPECT_EQ(second.error, "byte 32, track 0, device 0 (eq): after the track");
    EXPECT_EQ(second.errorTrack, 0);
    EXPECT_EQ(second.errorDevice, 0);
}

}  // namespace
