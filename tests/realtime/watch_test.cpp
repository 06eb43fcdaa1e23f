// songtool play --watch: a running player rebuilds the song when its files
// change, and keeps the last good build playing when a build fails. The
// sound goes to SDL's disk driver, which writes what it plays to a file at
// the pace of real time.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/pcm_wav.h"
#include "tests/tools/tool_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Watch = ToolFixture;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A held note through a master at `gain`, and a kick from a recording.
std::string Source(const char* gain) {
    return std::string(
               "tempo 120\nrate 8000\nlength 4 bars\n"
               "pattern held\n  grid C4 . . . . . . . . . . . . . . .\n"
               "track lead\n  device fm\n    op2Sustain = 1\n  play held times 4\n"
               "track kick\n  device sampler\n    sample = kick.wav\n  event 1:1 on C4\n"
               "track master\n  gain ") +
           gain + "\n  input lead\n  input kick\n";
}

TEST_F(Watch, RebuildsOnChangeAndKeepsTheLastGoodBuild) {
    WriteFile("song.txt", Text(Source("0")));
    WriteFile("kick.wav", test::PcmWav(800));
    const std::string command = "cd '" + Work().string() +
                                "' && (SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw exec " SONGTOOL_PATH
                                " play --watch --loop --bars 1-2 song.txt </dev/null >out.txt 2>err.txt & "
                                "echo $! >pid)";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const pid_t pid = pid_t(std::stol(ReadText(Work() / "pid")));
    auto errors = [this] { return ReadText(Work() / "err.txt"); };
    // Waits (at most 10 s) until stderr holds text `count` times.
    auto awaitText = [&](const std::string& text, size_t count) {
        for (int i = 0; i < 200; ++i) {
            const std::string err = errors();
            size_t found = 0;
            for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++found;
            if (found >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    auto frames = [this] { return ReadFile("out.raw").size() / 4; };
    auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };

    bool ok = awaitText("watching song.txt", 1);
    sleep(1500);
    const size_t silentUntil = frames();
    WriteFile("song.txt", Text(Source("1")));  // the master opens
    ok = ok && awaitText("songtool: rebuilt; going on where it was", 1);
    // A recording is replaced, as an editor saves: written beside, renamed
    // over. The message names the recording, not the source.
    WriteFile("kick.new", test::PcmWav(1600));
    std::filesystem::rename(Work() / "kick.new", Work() / "kick.wav");
    ok = ok && awaitText("songtool: rebuilt; going on where it was", 2);
    EXPECT_NE(errors().find("songtool: kick.wav changed: building song.txt\n"), std::string::npos) << errors();
    sleep(2000);
    const size_t heardFrom = frames();
    WriteFile("song.txt", Text(Source("1") + "  broken\n"));
    ok = ok && awaitText("songtool: the last good build keeps playing", 1);
    sleep(1500);
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) sleep(50);
    ASSERT_TRUE(ok) << errors();
    EXPECT_NE(errors().find("song.txt:18:3: expected a track statement"), std::string::npos) << errors();

    const Bytes raw = ReadFile("out.raw");
    ASSERT_GT(raw.size() / 4, heardFrom + 8000) << errors();
    auto peak = [&raw](size_t from, size_t to) {
        int loudest = 0;
        for (size_t f = from; f < to; ++f) {
            const int left = int16_t(uint16_t(raw[4 * f] | raw[4 * f + 1] << 8));
            loudest = std::max(loudest, std::abs(left));
        }
        return loudest;
    };
    EXPECT_EQ(peak(0, silentUntil), 0) << "silent before the edit";
    // After the edit, and on through the broken build, in every quarter
    // second: the held note sounds.
    for (size_t f = heardFrom; f + 2000 <= raw.size() / 4; f += 2000) {
        EXPECT_GT(peak(f, f + 2000), 1000) << "at frame " << f;
    }
}

}  // namespace
