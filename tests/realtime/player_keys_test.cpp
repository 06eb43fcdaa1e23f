// End to end, in a terminal: songtool play runs in a private tmux server's
// pane, shows its clock, and is stopped with Escape, Ctrl-C or SIGTERM. It
// must end at once and leave the terminal as it found it.
#include <gtest/gtest.h>

#include "tests/app/child_process.h"
#include "tests/app/test_song.h"

namespace {

using namespace std::chrono_literals;

struct StopCase {
    const char* name;
    const char* key;  // for tmux send-keys; null: SIGTERM by pid
    int exitStatus;   // as the pane's shell reports it
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

const StopCase kStopCases[] = {
    {"Escape", "Escape", 0},
    {"CtrlC", "C-c", 0},
    {"Sigterm", nullptr, 128 + SIGTERM},
};

int64_t WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool HasWord(const std::string& text, const std::string& word) {
    const std::vector<std::string> words = Words(text);
    return std::find(words.begin(), words.end(), word) != words.end();
}

class PlayerKeysTest : public testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed (scripts/setup does)";
        ASSERT_FALSE(dir.path.empty());
        test::WriteFile(dir / "song.bin", test::AsString(test::ShortSong(6.0)));
        // The shell survives Ctrl-C (a trap with a command does not pass on
        // to the player) to report how the player ended and how it left the
        // terminal. A sanitizer build's work at exit (the leak scan, the
        // race detector's pause) is no part of the player's reaction time;
        // the other tests still run it.
        test::WriteFile(
            dir / "run.sh",
            "trap : INT\n"
            "env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=\"$1/out.raw\" "
            "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" TSAN_OPTIONS=\"$TSAN_OPTIONS:atexit_sleep_ms=0\" "
            "\"$2\" play "
            "\"$1/song.bin\"\n"
            "status=$?\n"
            "echo \"$EPOCHREALTIME\" > \"$1/ended\"\n"
            "stty -a > \"$1/stty\"\n"
            "echo $status > \"$1/status\"\n");
    }
    void TearDown() override {
        if (serverPid > 0) {
            kill(serverPid, SIGTERM);
            for (int attempt = 0; attempt < 200 && kill(serverPid, 0) == 0; ++attempt) {
                std::this_thread::sleep_for(10ms);
            }
            if (kill(serverPid, 0) == 0) kill(serverPid, SIGKILL);
        }
    }

    // Runs tmux on the private socket; returns what it printed.
    std::string Tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/tmux", "-S", (dir / "tmux.socket").string(), "-f", "/dev/null"});
        const auto status = test::Run(args, {}, dir / "tmux.out", dir / "tmux.err", 10s);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << test::ReadFile(dir / "tmux.err");
        return test::ReadFile(dir / "tmux.out");
    }

    std::string Query(const std::string& format) {
        std::string value = Tmux({"display-message", "-p", "-t", "player", format});
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    std::string TerminalSettings(const std::string& tty) {
        test::Run({"/bin/stty", "-a", "-F", tty}, {}, dir / "stty.out", dir / "stty.err", 10s);
        return test::ReadFile(dir / "stty.out");
    }

    test::TempDir dir;
    pid_t serverPid = -1;
};

// The first clock reading " M:SS.HH" on the screen, or "".
std::string ShownClock(const std::string& screen) {
    auto digit = [&](size_t i) { return i < screen.size() && screen[i] >= '0' && screen[i] <= '9'; };
    for (size_t start = 0; start < screen.size(); ++start) {
        if (screen[start] != ' ') continue;
        size_t i = start + 1;
        while (digit(i)) ++i;
        if (i == start + 1 || i + 5 >= screen.size() || screen[i] != ':') continue;
        if (digit(i + 1) && digit(i + 2) && screen[i + 3] == '.' && digit(i + 4) && digit(i + 5)) {
            return screen.substr(start, i + 6 - start);
        }
    }
    return "";
}

TEST_P(PlayerKeysTest, StopsAtOnceAndRestoresTheTerminal) {
    const StopCase& stop = GetParam();
    // The pane stays after its shell ends, so that nothing has to be killed
    // but the server.
    Tmux({"new-session", "-d", "-s", "player", "-x", "100", "-y", "20",
          "/bin/bash " + (dir / "run.sh").string() + " " + dir.path.string() + " " + SONGTOOL_PATH, ";", "set-option",
          "-g", "remain-on-exit", "on"});
    serverPid = std::atoi(Query("#{pid}").c_str());
    ASSERT_GT(serverPid, 0);
    const std::string tty = Query("#{pane_tty}");
    const pid_t shellPid = std::atoi(Query("#{pane_pid}").c_str());

    // Wait for the clock to leave 0:00.00, a second after switch-on.
    std::string screen;
    std::string shown;
    for (int attempt = 0; attempt < 400; ++attempt) {
        screen = Tmux({"capture-pane", "-p", "-t", "player"});
        shown = ShownClock(screen);
        if (!shown.empty() && shown != " 0:00.00" && shown < " 0:00.50") break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(!shown.empty() && shown != " 0:00.00") << screen;
    EXPECT_NE(screen.find("Player activated. Press ESC to quit.\n" + shown), std::string::npos) << screen;
    const std::string playing = TerminalSettings(tty);
    EXPECT_TRUE(HasWord(playing, "-icanon") && HasWord(playing, "-echo")) << "keys are not read one by one:\n"
                                                                          << playing;

    // Timed from the moment the key is in the terminal (tmux has answered)
    // or the signal is sent, to the shell seeing the player's end: starting
    // processes on a busy machine takes longer than the player's reaction.
    int64_t sent = 0;
    if (stop.key != nullptr) {
        Tmux({"send-keys", "-t", "player", stop.key});
        sent = WallNanoseconds();
    } else {
        const std::string children =
            test::ReadFile("/proc/" + std::to_string(shellPid) + "/task/" + std::to_string(shellPid) + "/children");
        const pid_t player = std::atoi(children.c_str());
        ASSERT_GT(player, 0) << "no player under the pane's shell";
        sent = WallNanoseconds();
        kill(player, SIGTERM);
    }
    for (int attempt = 0; attempt < 1000 && !std::filesystem::exists(dir / "status"); ++attempt) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "status")) << Tmux({"capture-pane", "-p", "-t", "player"});
    std::this_thread::sleep_for(20ms);  // the shell finishes writing
    EXPECT_EQ(std::atoi(test::ReadFile(dir / "status").c_str()), stop.exitStatus);
    const int64_t ended = int64_t(std::atof(test::ReadFile(dir / "ended").c_str()) * 1e9);
    EXPECT_LT(ended - sent, 100'000'000) << "took " << (ended - sent) / 1'000'000 << " ms to stop";

    const std::string after = test::ReadFile(dir / "stty");
    EXPECT_TRUE(HasWord(after, "icanon") && HasWord(after, "echo")) << "terminal left changed:\n" << after;
}

INSTANTIATE_TEST_SUITE_P(Stops, PlayerKeysTest, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
