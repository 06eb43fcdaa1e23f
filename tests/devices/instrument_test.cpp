/*
 * Tests Instrument's event queue and voice allocation using TestVoice, which adds 1.0 to both main
 * channels per sample until it has played `length` samples, and which counts its starts and
 * releases. NoteOn and NoteOff are queued with a sample offset and applied only when Process
 * renders the block that contains that offset. The tests cover unison detune and pan spread, start
 * offsets, releasing every voice of a note, same-offset ordering, the 256-event queue limit,
 * running out of voices, voice reuse and the mapping of the common parameters. Block fills all
 * four channels with 7 so that untouched samples stand out.
 */
#include "devices/instrument.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A voice that sounds for `length` samples at level 1 on both channels and
// records how it was started and released.
class TestVoice final : public Voice {
public:
    using Voice::Voice;
    // Adds rather than assigns, so the output of overlapping voices sums. For example, 256 voices
    // give 256 on one sample. Once `played` reaches `length`, the voice clears `sounding` and
    // leaves the rest of the block alone.
    void Process(double, float** outputs, int32_t count) override {
        for (int32_t i = 0; i < count; ++i) {
            if (played == length) {
                sounding = false;
                return;
            }
            outputs[0][i] += 1.0f;
            outputs[1][i] += 1.0f;
            ++played;
        }
    }
    // The base call stores the note, detune and pan that the tests read back. `played` restarts so
    // a reused slot plays its full length again.
    void NoteOn(int32_t note, int32_t velocity, float detune, float pan) override {
        Voice::NoteOn(note, velocity, detune, pan);
        played = 0;
        ++starts;
    }
    // Only counts the release: the voice keeps sounding, so a released voice still holds its slot.
    void NoteOff() override { ++releases; }

    // Long enough that no voice ends during a test unless the test shortens it.
    int32_t length = 1000000;
    int32_t played = 0;
    int starts = 0;
    int releases = 0;
};

// An instrument with the common settings alone.
constexpr auto kCommonSettings = Instrument::CommonParameters(0);

class TestInstrument final : public Instrument {
public:
    TestInstrument() : Instrument(kCommonSettings) {
        // Every slot is replaced by a TestVoice, which is what makes the static_cast in voice()
        // valid.
        for (auto& voice : voices) voice = std::make_unique<TestVoice>(this);
    }
    TestVoice& voice(int i) { return static_cast<TestVoice&>(*voices[size_t(i)]); }
};

// Renders count samples into fresh channels (2 and 3 preset to 7).
struct Block {
    // All four channels start at 7. The tests show that Process overwrites the main pair and never
    // touches channels 2 and 3.
    explicit Block(int32_t count) : channels(4, std::vector<float>(size_t(count), 7.0f)) {
        for (int c = 0; c < 4; ++c) pointers[c] = channels[size_t(c)].data();
    }
    // The same pointers serve as inputs and outputs.
    void Render(Instrument& instrument) { instrument.Process(0.0, pointers, pointers, int32_t(channels[0].size())); }
    std::vector<std::vector<float>> channels;
    float* pointers[4];
};

TEST(Instrument, UnisonDetuneAndPan) {
    struct Case {
        int32_t count;
        float detune, spread;
        std::vector<float> detunes, pans;
    };
    // Across voices, detune runs linearly from voiceDetune down to 0, and pan runs from spread to
    // 1 − spread. For example, 3 voices at detune 0.2 give 0.2, 0.1 and 0. A single voice takes
    // the last position's values, so its detune is 0 and its pan is 1 − spread.
    const Case cases[] = {
        {3, 0.2f, 1.0f, {0.2f, 0.1f, 0.0f}, {1.0f, 0.5f, 0.0f}},
        {1, 0.2f, 0.5f, {0.0f}, {0.5f}},
        {1, 0.0f, 1.0f, {0.0f}, {0.0f}},  // a single voice sits at 1 - spread
        {5, 1.0f, 0.0f, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " voices, detune " << c.detune << ", spread " << c.spread);
        TestInstrument instrument;
        instrument.voiceCount = c.count;
        instrument.voiceDetune = c.detune;
        instrument.voiceSpread = c.spread;
        instrument.NoteOn(60, 100, 0);
        Block block(10);
        block.Render(instrument);
        for (size_t i = 0; i < c.detunes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(instrument.voice(int(i)).sounding);
            EXPECT_FLOAT_EQ(instrument.voice(int(i)).detune, c.detunes[i]);
            EXPECT_FLOAT_EQ(instrument.voice(int(i)).pan, c.pans[i]);
            EXPECT_EQ(instrument.voice(int(i)).note, 60);
        }
        // The slot after the unison group stays silent.
        EXPECT_FALSE(instrument.voice(int(c.detunes.size())).sounding);
    }
}

TEST(Instrument, NoteStartsOnItsSampleAndSilencesWhatWasThere) {
    TestInstrument instrument;
    // An offset of 10 leaves samples 0–9 at 0, and the voice plays the remaining 90.
    instrument.NoteOn(60, 100, 10);
    Block block(100);
    block.Render(instrument);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(block.channels[0][size_t(i)], i < 10 ? 0.0f : 1.0f) << "sample " << i;
        ASSERT_EQ(block.channels[1][size_t(i)], i < 10 ? 0.0f : 1.0f) << "sample " << i;
        ASSERT_EQ(block.channels[2][size_t(i)], 7.0f) << "channels 2 and 3 are not touched";
        ASSERT_EQ(block.channels[3][size_t(i)], 7.0f);
    }
    EXPECT_EQ(instrument.voice(0).played, 90);
}

TEST(Instrument, ReleaseReachesEveryVoiceOfTheNote) {
    TestInstrument instrument;
    instrument.voiceCount = 2;
    // With a unison of 2, the two note-60 starts take voices 0–3 and note 62 takes voices 4 and 5.
    // A single NoteOff for 60 reaches all four of its voices.
    instrument.NoteOn(60, 100, 0);
    instrument.NoteOn(60, 100, 5);
    instrument.NoteOn(62, 100, 5);
    instrument.NoteOff(60, 50);
    Block block(100);
    block.Render(instrument);
    EXPECT_EQ(instrument.voice(0).releases, 1);
    EXPECT_EQ(instrument.voice(1).releases, 1);
    EXPECT_EQ(instrument.voice(2).releases, 1);
    EXPECT_EQ(instrument.voice(3).releases, 1);
    EXPECT_EQ(instrument.voice(4).releases, 0);  // note 62
    EXPECT_EQ(instrument.voice(5).releases, 0);
}

TEST(Instrument, SameOffsetStartAndReleaseFollowQueueOrder) {
    {
        SCOPED_TRACE("start queued first: it fires first and is released at once");
        TestInstrument instrument;
        instrument.NoteOn(60, 100, 3);
        // Start and release share offset 3 and apply in the order they were queued, within the
        // same block.
        instrument.NoteOff(60, 3);
        Block block(10);
        block.Render(instrument);
        EXPECT_EQ(instrument.voice(0).starts, 1);
        EXPECT_EQ(instrument.voice(0).releases, 1);
    }
    {
        SCOPED_TRACE("release queued first: the old voice is released, the new one keeps playing");
        TestInstrument instrument;
        instrument.NoteOn(60, 100, 0);
        Block first(10);
        first.Render(instrument);
        // The release is queued first, so it hits voice 0. The new start then finds voice 0 still
        // sounding and takes voice 1.
        instrument.NoteOff(60, 3);
        instrument.NoteOn(60, 100, 3);
        Block second(10);
        second.Render(instrument);
        EXPECT_EQ(instrument.voice(0).releases, 1);
        EXPECT_EQ(instrument.voice(1).starts, 1);
        EXPECT_EQ(instrument.voice(1).releases, 0);
    }
}

TEST(Instrument, FullQueueDropsThe257thEvent) {
    TestInstrument instrument;
    // The queue holds 256 events. A sum of exactly 256 on the first sample proves the 257th start
    // never played.
    for (int i = 0; i < 257; ++i) instrument.NoteOn(60, 100, 0);
    Block block(1);
    block.Render(instrument);
    // 256 starts took all 256 voices; the 257th was dropped.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(instrument.voice(i).starts, 1) << i;
    EXPECT_EQ(block.channels[0][0], 256.0f);
}

TEST(Instrument, NoFreeVoiceStartsNothing) {
    TestInstrument instrument;
    for (int i = 0; i < 256; ++i) instrument.NoteOn(60, 100, 0);
    Block block(1);
    block.Render(instrument);
    // Every voice is busy, so a 3-voice unison finds no slot and all notes stay at 60.
    instrument.voiceCount = 3;
    instrument.NoteOn(61, 100, 0);
    Block next(1);
    next.Render(instrument);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(instrument.voice(i).note, 60) << i;
}

TEST(Instrument, FewerFreeVoicesThanUnisonTakeTheMostDetunedValues) {
    TestInstrument instrument;
    // 255 busy voices leave one free. The 3-voice unison gets only that slot, which takes the
    // first position's detune of 0.2, the most detuned value.
    for (int i = 0; i < 255; ++i) instrument.NoteOn(50, 100, 0);
    Block block(1);
    block.Render(instrument);
    instrument.voiceCount = 3;
    instrument.voiceDetune = 0.2f;
    instrument.NoteOn(60, 100, 0);
    Block next(1);
    next.Render(instrument);
    EXPECT_EQ(instrument.voice(255).note, 60);
    EXPECT_FLOAT_EQ(instrument.voice(255).detune, 0.2f);
}

TEST(Instrument, VoiceEndingFreesItsSlot) {
    TestInstrument instrument;
    // Voice 0 ends after 5 samples, which frees its slot within the block.
    instrument.voice(0).length = 5;
    instrument.NoteOn(60, 100, 0);
    Block block(10);
    block.Render(instrument);
    EXPECT_FALSE(instrument.voice(0).sounding);
    EXPECT_EQ(block.channels[0][4], 1.0f);
    EXPECT_EQ(block.channels[0][5], 0.0f);
    // The freed slot 0 is the one the next note gets.
    instrument.NoteOn(61, 100, 0);
    Block next(1);
    next.Render(instrument);
    EXPECT_EQ(instrument.voice(0).note, 61);
}

TEST(Instrument, ZeroCountLeavesTheQueueAndNegativeUnisonStartsNothing) {
    TestInstrument instrument;
    instrument.NoteOn(60, 100, 0);
    Block empty(0);
    // A zero-length render does not start the queued note. The next render, with a unison of −1,
    // starts no voice at all.
    instrument.Process(0.0, empty.pointers, empty.pointers, 0);
    EXPECT_FALSE(instrument.voice(0).sounding);
    instrument.voiceCount = -1;
    Block block(1);
    block.Render(instrument);
    for (int i = 0; i < 256; ++i) ASSERT_FALSE(instrument.voice(i).sounding) << i;
}

TEST(Instrument, AllNotesOffReleasesVoicesAndEmptiesTheQueue) {
    TestInstrument instrument;
    instrument.NoteOn(60, 100, 0);
    Block block(1);
    block.Render(instrument);
    instrument.NoteOn(62, 100, 0);
    // AllNotesOff releases the sounding voice 0 and discards the queued note 62, so voice 1 never
    // starts.
    instrument.AllNotesOff();
    Block next(1);
    next.Render(instrument);
    EXPECT_EQ(instrument.voice(0).releases, 1);
    EXPECT_FALSE(instrument.voice(1).sounding);
}

TEST(Instrument, CommonParameters) {
    TestInstrument instrument;
    struct Case {
        Instrument::CommonParam which;
        float x;
        float readBack;
    };
    const Case cases[] = {
        {Instrument::VoiceCount, 0.5f, 0.53333336f},  // 9 voices
        {Instrument::VoiceDetune, 0.3f, 0.3f},       {Instrument::VoiceSpread, 0.9f, 0.9f},
        {Instrument::VibratoFreq, 0.5f, 0.5f},       {Instrument::VibratoAmount, 0.25f, 0.25f},
        {Instrument::PitchOffset, 1.5f, 1.5f},
    };
    // A second instrument takes the changes, so `instrument` keeps its defaults for the last
    // check.
    TestInstrument exposed;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.which));
        exposed.SetParameter(c.which, c.x);
        EXPECT_NEAR(exposed.GetParameter(c.which), c.readBack, 1e-6);
    }
    EXPECT_EQ(exposed.voiceCount, 9);
    // The vibrato parameter is squared before scaling: 0.5 gives (0.25 + 0.1) × 70 = 24.5, and the
    // readback still gives 0.5.
    EXPECT_DOUBLE_EQ(exposed.vibratoFreq, (0.25 + 0.1) * 70);
    // An untouched instrument has a vibrato rate of 7, the value the curve gives at 0.
    EXPECT_DOUBLE_EQ(instrument.vibratoFreq, 7.0);
}

}  // namespace
