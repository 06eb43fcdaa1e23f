// songtool play --watch on a busy machine: two other processes keep the
// cores busy while the song is rebuilt ten times, and the capture of SDL's
// disk driver (what was played, at the pace of real time) holds no gap at
// any switch. Each save also says what it did: a save that changes nothing
// to hear plays on, one that changes the sound goes on where it was, and one
// that moves the notes being heard starts their bar again.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/pcm_wav.h"
#include "tests/tools/tool_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using WatchUnderLoad = ToolFixture;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A note held through both bars, through a reverb: never silent; and a
// long recording, which makes loading the song take a while.
std::string Source(const std::string& note, const std::string& gain, const std::string& comment) {
    return "tempo 120\nrate 22050\nlength 4 bars\n# " + comment + "\npattern held\n  grid " + note +
           " . . . . . . . . . . . . . . .\n"
           "track lead\n  device fm\n    op2Sustain = 1\n  play held times 4\n"
           "track hits\n  device sampler\n    sample = long.wav\n  event 1:1 on C4\n"
           "track master\n  gain " +
           gain + "\n  input lead\n  input hits\n  device reverb\n    mix = 0.3\n";
}

// A process that keeps a core busy until killed.
pid_t Busy() {
    const pid_t pid = fork();
    if (pid == 0) {
        volatile unsigned spin = 0;
        for (;;) {
            const unsigned next = spin + 1;
            spin = next;
        }
    }
    return pid;
}

TEST_F(WatchUnderLoad, TenRebuildsLeaveNoGap) {
    const struct {
        std::string note, gain, comment;
        const char* said;  // what the rebuild reports
    } saves[] = {
        {"C4", "1", "a comment", "the sound is the same: playing on"},
        {"C4", "0.8", "a comment", "going on where it was"},
        {"E4", "0.8", "a comment", "the notes heard moved: playing from bar "},
        {"E4", "0.8", "another comment", "the sound is the same: playing on"},
        {"E4", "0.9", "another comment", "going on where it was"},
        {"G4", "0.9", "another comment", "the notes heard moved: playing from bar "},
        {"G4", "1", "another comment", "going on where it was"},
        {"C4", "1", "another comment", "the notes heard moved: playing from bar "},
        {"C4", "0.7", "a comment", "going on where it was"},
        {"C4", "0.7", "a third comment", "the sound is the same: playing on"},
    };
    WriteFile("long.wav", test::PcmWav(44100 * 30, 1e9));
    WriteFile("song.txt", Text(Source("C4", "1", "first")));
    const std::string command = "cd '" + Work().string() +
                                "' && (SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw exec " SONGTOOL_PATH
                                " play --watch --loop --bars 1-2 song.txt </dev/null >out.txt 2>err.txt & "
                                "echo $! >pid)";
    const pid_t busy[2] = {Busy(), Busy()};
    ASSERT_EQ(std::system(command.c_str()), 0);
    const pid_t pid = pid_t(std::stol(ReadText(Work() / "pid")));
    auto errors = [this] { return ReadText(Work() / "err.txt"); };
    auto count = [&](const std::string& text) {
        const std::string err = errors();
        size_t found = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++found;
        return found;
    };
    // Waits (at most 15 s) until stderr holds text `times` times.
    auto await = [&](const std::string& text, size_t times) {
        for (int i = 0; i < 300 && count(text) < times; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return count(text) >= times;
    };
    bool ok = await("watching song.txt", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (size_t i = 0; ok && i < std::size(saves); ++i) {
        const size_t before = count(saves[i].said);
        WriteFile("song.txt", Text(Source(saves[i].note, saves[i].gain, saves[i].comment)));
        ok = await("songtool: rebuilt; ", i + 1);
        EXPECT_EQ(count(saves[i].said), before + 1) << "save " << i << ":\n" << errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const pid_t spinner : busy) {
        kill(spinner, SIGKILL);
        waitpid(spinner, nullptr, 0);
    }
    ASSERT_TRUE(ok) << errors();
    EXPECT_EQ(errors().find("fell behind"), std::string::npos) << errors();

    // From the first sound to the last (the player falls silent as it
    // stops), no run of silence longer than 2 ms (44 frames).
    const Bytes raw = ReadFile("out.raw");
    const size_t frames = raw.size() / 4;
    ASSERT_GT(frames, size_t(22050 * 8)) << errors();
    auto silent = [&raw](size_t f) {
        for (size_t b = 4 * f; b < 4 * f + 4; ++b) {
            if (raw[b] != 0) return false;
        }
        return true;
    };
    size_t f = 0;
    while (f < frames && silent(f)) ++f;
    size_t longest = 0;
    size_t at = 0;
    for (size_t run = 0; f < frames; ++f) {
        if (silent(f)) {
            ++run;
            continue;
        }
        if (run > longest) {
            longest = run;
            at = f;
        }
        run = 0;
    }
    EXPECT_LE(longest, 44u) << "silence ending at frame " << at << " of " << frames;
}

}  // namespace
