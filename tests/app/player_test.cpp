// The render thread's refill pass, driven by hand against a ring without a
// device: Pull plays the part of the sound card.
#include "app/player.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/song.h"
#include "tests/app/test_song.h"

namespace {

constexpr int32_t kRingBytes = test::kRate * 4;

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        // The reference first, in one piece: loading the player's song
        // afterwards restarts the shared noise sequence.
        Song reference(data.data());
        expected.resize(size_t(reference.LengthInSamples()) * 2);
        reference.Render(expected.data(), int32_t(expected.size()));
        player = std::make_unique<Player>(data.data(), Player::Output::None);
    }

    // Plays `bytes` bytes (whole frames, as a device does) and appends them
    // to what was heard.
    void Play(int32_t bytes) {
        std::vector<uint8_t> out(static_cast<size_t>(bytes));
        player->buffer.Pull(out.data(), bytes);
        heard.insert(heard.end(), out.begin(), out.end());
    }

    std::vector<uint8_t> data = test::ShortSong(1.5);
    std::vector<int16_t> expected;
    std::unique_ptr<Player> player;
    std::vector<uint8_t> heard;
};

TEST_F(PlayerTest, RefillsOnlyOnceAThousandBytesHaveBeenPlayed) {
    struct Step {
        int32_t play;       // bytes played before the pass
        int32_t lastWrite;  // after the pass
    };
    const Step steps[] = {
        {0, 0},
        {996, 0},
        {4, 1000},
        {kRingBytes, 1000},  // a whole ring: the cursor is back on lastWrite
        {996, 1000},
        {4, 2000},
        {kRingBytes - 1500, 500},  // across the ring's end
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "after " << step.play << " more bytes");
        Play(step.play);
        player->RefillPass();
        EXPECT_EQ(player->lastWrite, step.lastWrite);
    }
}

// Before switch-on the refills write silence and the song waits; the first
// refill after it starts the song, which is then heard one ring later,
// continuous across refills of every size and across the ring's end.
TEST_F(PlayerTest, TheSongStartsAtTheFirstRefillAfterSwitchOn) {
    Play(1000);
    player->RefillPass();
    Play(3000);
    player->RefillPass();  // silence for bytes 0 .. 3999 of the next pass
    player->SwitchOn();
    const int32_t chunks[] = {4096, 4, 1000, 12, 60000, 7000, 2048, 100000, 996};
    const size_t songStart = size_t(kRingBytes) + 4000;
    for (size_t i = 0; heard.size() < songStart + expected.size() * 2; ++i) {
        Play(chunks[i % std::size(chunks)]);
        player->RefillPass();
    }
    EXPECT_EQ(player->FellBehindCount(), 0);
    const auto sound = std::find_if(heard.begin(), heard.end(), [](uint8_t b) { return b != 0; });
    ASSERT_GE(sound - heard.begin(), ptrdiff_t(songStart)) << "sound before the song's start";
    std::vector<int16_t> played(expected.size());
    std::memcpy(played.data(), heard.data() + songStart, played.size() * 2);
    ASSERT_LT(test::FirstSound(expected), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (played[i] != expected[i]) {
            ADD_FAILURE() << "value " << i << " of the song: played " << played[i] << ", rendered " << expected[i];
            break;
        }
    }
}

}  // namespace

namespace {

// A feed plays in place of the song once playback is on, and the song does
// not move meanwhile.
TEST_F(PlayerTest, AFeedPlaysInPlaceOfTheSong) {
    int16_t next = 0;
    player->feed = [&next](int16_t* values, int32_t count) {
        for (int32_t i = 0; i < count; ++i) values[i] = next++;
    };
    std::vector<int16_t> before(10, -1);
    player->Fill(before.data(), 10);
    EXPECT_EQ(before, std::vector<int16_t>(10, 0));  // silence until switch-on
    player->SwitchOn();
    std::vector<int16_t> values(6);
    player->Fill(values.data(), 4);
    player->Fill(values.data() + 4, 2);
    EXPECT_EQ(values, (std::vector<int16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(player->song->TrackAt(0).position, 0);
}

}  // namespace
