// An export that is interrupted or fails leaves the file the user had as it
// was, and nothing beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "song_file/song_writer.h"
#include "tests/app/child_process.h"

namespace {

// What the user had at the output's name: a WAV file by its header, which an
// export may replace (anything else it keeps).
const std::string kOlderExport = std::string("RIFF\x24\x10\x01\x01WAVE", 12) + " what the user had";

const char* const kSlowSong = TEST_DATA_DIR "/golden/planned-song-proxy-drop2.bin";  // seconds to render

std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(InterruptedExport, ASignalMidExportKeepsTheOldFileAndLeavesNoPartialFile) {
    // An older export (songtool render replaces a WAV, and keeps anything else).
    const std::string older = "RIFF\x24\x10\x01\x01WAVE the user's older export";
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        test::TempDir dir;
        std::filesystem::create_directory(dir / "out");
        test::WriteFile(dir / "out" / "song.wav", older);
        test::ChildProcess render({SONGTOOL_PATH, "render", kSlowSong, (dir / "out" / "song.wav").string()}, {},
                                  dir / "stdout", dir / "stderr");
        ASSERT_TRUE(render.Started());
        // Wait until the new file is being written beside the old one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Listing(dir / "out").size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(Listing(dir / "out").size(), 2u) << test::ReadFile(dir / "stderr");
        render.Signal(signal);
        const std::optional<int> status = render.Wait(std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "wait status " << *status;
        EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{"song.wav"});
        EXPECT_EQ(test::ReadFile(dir / "out" / "song.wav"), older);
    }
}

TEST(InterruptedExport, AFullDiskKeepsTheOldFile) {
    // A file size limit stands in for a full disk: the first write past
    // 4 KiB fails (and the signal it raises is ignored).
    test::TempDir dir;
    std::filesystem::create_directory(dir / "out");
    test::WriteFile(dir / "out" / "old.wav", kOlderExport);
    const std::string command =
        "cd '" + (dir / "out").string() + "' && trap '' XFSZ && ulimit -f 8 && exec " + PLAYER_PATH + " -w old.wav";
    const std::optional<int> status =
        test::Run({"/bin/sh", "-c", command}, {}, dir / "stdout", dir / "stderr", std::chrono::seconds(120));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
    EXPECT_NE(test::ReadFile(dir / "stderr").find("player: old.wav: write failed: File too large"), std::string::npos)
        << test::ReadFile(dir / "stderr");
    EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{"old.wav"});
    EXPECT_EQ(test::ReadFile(dir / "out" / "old.wav"), kOlderExport);
}

TEST(InterruptedExport, TheFileSizeLimitIsAWriteErrorThatKeepsTheOldFile) {
    // Without the signal ignored beforehand: the first write past 8 KiB
    // raises SIGXFSZ, which must not end the program with the temporary
    // file left behind.
    struct Case {
        const char* name;
        std::string command;
        const char* message;
    };
    const Case cases[] = {
        {"player -w", std::string(PLAYER_PATH) + " -w old.wav", "player: old.wav: write failed: File too large"},
        {"songtool render", std::string(SONGTOOL_PATH) + " render " + kSlowSong + " old.wav",
         "songtool: old.wav: write failed: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::filesystem::create_directory(dir / "out");
        test::WriteFile(dir / "out" / "old.wav", kOlderExport);
        const std::string command = "cd '" + (dir / "out").string() + "' && ulimit -f 16 && exec " + c.command;
        const std::optional<int> status =
            test::Run({"/bin/sh", "-c", command}, {}, dir / "stdout", dir / "stderr", std::chrono::seconds(120));
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
        const std::string err = test::ReadFile(dir / "stderr");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{"old.wav"});
        EXPECT_EQ(test::ReadFile(dir / "out" / "old.wav"), kOlderExport);
    }
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // it reserves terabytes of address space: no limit fits
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(InterruptedExport, RunningOutOfMemoryIsAnErrorAndLeavesNoFile) {
    if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
    // Nine default stereo delays at tempo 1 and 192 kHz pass the check (about
    // 730 MB: a line of 45 s and one of 60 s each) but not a 400 MB limit.
    SongModel writer(1, 192000, 1.0);
    SongModel::Track& track = writer.AddTrack();
    for (int d = 0; d < 9; ++d) track.AddDevice(6);
    const std::vector<uint8_t> bytes = SongWriter::Bytes(writer);
    test::TempDir dir;
    std::filesystem::create_directory(dir / "out");
    test::WriteFile(dir / "song.bin", std::string(bytes.begin(), bytes.end()));
    const std::string command = "cd '" + (dir / "out").string() + "' && ulimit -v 400000 && exec " + SONGTOOL_PATH +
                                " render ../song.bin song.wav";
    const std::optional<int> status =
        test::Run({"/bin/sh", "-c", command}, {}, dir / "stdout", dir / "stderr", std::chrono::seconds(120));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
    EXPECT_NE(test::ReadFile(dir / "stderr").find("songtool: out of memory"), std::string::npos)
        << test::ReadFile(dir / "stderr");
    EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{});
}

}  // namespace

namespace {

// Threads take their stack's size from the stack limit: under a 4 GB stack
// limit and a 2 GB address-space limit, the program runs but no thread can
// start.
constexpr const char* kNoRoomForThreads = "ulimit -s 4000000 && ulimit -v 2000000 && exec ";

TEST(InterruptedExport, ThreadsThatCannotStartLeaveTheRenderToOneThread) {
    if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
    test::TempDir dir;
    std::filesystem::create_directory(dir / "out");
    test::WriteFile(dir / "out" / "song.wav", kOlderExport);
    const std::string command = "cd '" + (dir / "out").string() + "' && " + kNoRoomForThreads + SONGTOOL_PATH +
                                " render --threads 64 " + kSlowSong + " song.wav";
    const std::optional<int> status =
        test::Run({"/bin/sh", "-c", command}, {}, dir / "stdout", dir / "stderr", std::chrono::seconds(300));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n"
                                                                 << test::ReadFile(dir / "stderr");
    const std::string note = "songtool: rendering on 1 of 64 threads: the system lets no more start";
    EXPECT_NE(test::ReadFile(dir / "stderr").find(note), std::string::npos) << test::ReadFile(dir / "stderr");
    // The same bytes as one thread writes by choice.
    const std::optional<int> alone =
        test::Run({SONGTOOL_PATH, "render", "--threads", "1", kSlowSong, (dir / "alone.wav").string()}, {},
                  dir / "stdout", dir / "stderr-alone", std::chrono::seconds(300));
    ASSERT_TRUE(alone.has_value() && WIFEXITED(*alone) && WEXITSTATUS(*alone) == 0);
    EXPECT_TRUE(test::ReadFile(dir / "out" / "song.wav") == test::ReadFile(dir / "alone.wav"));
    EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{"song.wav"});
}

TEST(InterruptedExport, ThePlayersExportGoesOnWhenThreadsCannotStart) {
    if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
    test::TempDir dir;
    std::filesystem::create_directory(dir / "out");
    test::WriteFile(dir / "out" / "old.wav", kOlderExport);
    const std::string command =
        "cd '" + (dir / "out").string() + "' && " + kNoRoomForThreads + PLAYER_PATH + " -w old.wav";
    test::ChildProcess player({"/bin/sh", "-c", command}, {}, dir / "stdout", dir / "stderr");
    ASSERT_TRUE(player.Started());
    // Once the export is under way, stop it: the whole song takes a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Listing(dir / "out").size() < 2 && !player.Wait(std::chrono::milliseconds(5)) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_EQ(Listing(dir / "out").size(), 2u) << test::ReadFile(dir / "stderr");
    player.Signal(SIGTERM);
    const std::optional<int> status = player.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_NE(test::ReadFile(dir / "stderr").find("player: rendering on 1 of "), std::string::npos)
            << test::ReadFile(dir / "stderr");
    }
    EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{"old.wav"});
    EXPECT_EQ(test::ReadFile(dir / "out" / "old.wav"), kOlderExport);
}

}  // namespace

namespace {

// 200 reverbs at 192 kHz for 10 minutes: most of an hour to render.
std::string SlowSource() {
    std::string source = "tempo 120\nrate 192000\nlength 600 s\ntrack t\n";
    for (int d = 0; d < 200; ++d) source += "  device reverb\n";
    return source;
}

TEST(InterruptedExport, ARenderProjectedPastTheLimitStopsEarlyAndKeepsTheOldFile) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "out");
    test::WriteFile(dir / "slow.txt", SlowSource());
    test::WriteFile(dir / "out" / "slow.wav", kOlderExport);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> status = test::Run({SONGTOOL_PATH, "render", "--max-minutes", "1",
                                                 (dir / "slow.txt").string(), (dir / "out" / "slow.wav").string()},
                                                {}, dir / "stdout", dir / "stderr", std::chrono::seconds(120));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "wait status " << *status;
    EXPECT_NE(test::ReadFile(dir / "stderr").find("more than the 60 s allowed (--max-minutes sets another limit)"),
              std::string::npos)
        << test::ReadFile(dir / "stderr");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));  // not after the render
    EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{"slow.wav"});
    EXPECT_EQ(test::ReadFile(dir / "out" / "slow.wav"), kOlderExport);
}

TEST(InterruptedExport, ALongRenderIsAnnouncedWithItsProjectedTime) {
    test::TempDir dir;
    test::WriteFile(dir / "slow.txt", SlowSource());
    test::ChildProcess render(
        {SONGTOOL_PATH, "render", "--max-minutes", "100000", (dir / "slow.txt").string(), (dir / "slow.wav").string()},
        {}, dir / "stdout", dir / "stderr");
    ASSERT_TRUE(render.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The announcement, and then (stderr being a file, not a terminal) a
    // line with the time left, within five seconds of the start.
    while (test::ReadFile(dir / "stderr").find(" min left") == std::string::npos &&
           !render.Wait(std::chrono::milliseconds(20)) && std::chrono::steady_clock::now() < deadline) {
    }
    render.Signal(SIGTERM);
    render.Wait(std::chrono::seconds(60));
    const std::string err = test::ReadFile(dir / "stderr");
    // After the note on threads, where the song gives them nothing to share.
    const size_t announced = err.find("this render will take about ");
    EXPECT_TRUE(announced == 0 || (announced != std::string::npos && err[announced - 1] == '\n')) << err;
    EXPECT_NE(err.find("x real time)\nrendered 0%, "), std::string::npos) << err;
    EXPECT_NE(err.find(" min left\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "slow.wav"));
}

}  // namespace
