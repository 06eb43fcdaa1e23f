// End to end: songtool play renders a song file through the real-time player
// into an audio output, and what the output received is compared with the
// WAV that songtool render writes for the same file.
#include <algorithm>
#include <iostream>

#include <gtest/gtest.h>

#include "song_file/song_writer.h"
#include "tests/app/child_process.h"
#include "tests/app/test_song.h"

namespace {

using namespace std::chrono_literals;

constexpr double kSongSeconds = 2.0;
constexpr size_t kRingValues = 2 * test::kRate;  // one second, interleaved

class PlayerOutputTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        test::WriteFile(song, test::AsString(test::ShortSong(kSongSeconds)));
        const auto rendered = test::Run({SONGTOOL_PATH, "render", song.string(), reference.string()}, {},
                                        dir / "render.out", dir / "render.err", 60s);
        ASSERT_TRUE(rendered && WIFEXITED(*rendered) && WEXITSTATUS(*rendered) == 0)
            << test::ReadFile(dir / "render.err");
        expected = test::WavSamples(test::ReadFile(reference));
        ASSERT_EQ(expected.size(), size_t(kSongSeconds * test::kRate) * 2);
        ASSERT_LT(test::FirstSound(expected), expected.size());
    }

    // Plays the song with songtool play; returns its standard error.
    std::string Play(const std::map<std::string, std::string>& environment) {
        const auto played =
            test::Run({SONGTOOL_PATH, "play", song.string()}, environment, dir / "play.out", dir / "play.err", 60s);
        const std::string errors = test::ReadFile(dir / "play.err");
        EXPECT_TRUE(played && WIFEXITED(*played) && WEXITSTATUS(*played) == 0) << errors;
        EXPECT_NE(test::ReadFile(dir / "play.out").find("Player activated. Press ESC to quit.\n"), std::string::npos);
        return errors;
    }

    // The recording holds silence, then the song sample for sample, from one
    // second (the ring's first pass) plus the moment of switch-on, until the
    // output stopped (the recording ends or falls silent for good). With
    // gaps allowed, the sound path after the player (a sound server on a busy
    // machine) may have run dry for moments: whole frames of silence, a fifth
    // of a second in all, after each of which the song goes on exactly where
    // it broke off. A value lost or changed still fails.
    void ExpectSongAfterSilence(const std::vector<int16_t>& recording, bool gapsAllowed = false) {
        const size_t sound = test::FirstSound(recording);
        ASSERT_LT(sound, recording.size()) << "the recording is silent";
        ASSERT_GE(sound, test::FirstSound(expected));
        size_t offset = sound - test::FirstSound(expected);
        EXPECT_GE(offset, kRingValues) << "audio came before the ring's first pass of silence";
        EXPECT_EQ(offset % 2, 0u) << "left and right swapped";
        size_t same = 0;
        size_t overlap = 0;
        size_t inserted = 0;
        for (;;) {
            overlap = std::min(expected.size(), recording.size() - offset);
            while (same < overlap && recording[offset + same] == expected[same]) ++same;
            if (!gapsAllowed || same == overlap) break;
            const size_t gap = InsertedSilence(recording, offset + same, same, kRingValues / 5 - inserted);
            if (gap == 0) break;
            inserted += gap;
            offset += gap;
        }
        // Playback ends when the clock reaches the length, give or take the
        // output still in flight (up to a tenth of a second under the
        // sanitizers' pace) and the silences inserted on the way.
        EXPECT_GE(same + inserted, expected.size() - kRingValues / 10)
            << "differs from value " << same << " of the song on: played "
            << (same < overlap ? std::to_string(recording[offset + same]) : std::string("nothing")) << ", rendered "
            << (same < expected.size() ? std::to_string(expected[same]) : std::string("nothing"));
        for (size_t i = offset + same; i < offset + overlap; ++i) {
            if (recording[i] != 0) {
                ADD_FAILURE() << "sound again after the song broke off at value " << same;
                break;
            }
        }
        if (inserted > 0) {
            std::cout << "the sound path inserted " << 1000.0 * double(inserted) / double(kRingValues)
                      << " ms of silence in all\n";
        }
    }

    // The length in values (whole frames, at most `longest`) of silence
    // inserted into the recording at `at`, after which it goes on with the
    // song from value `from`; 0 where there is no such silence.
    size_t InsertedSilence(const std::vector<int16_t>& recording, size_t at, size_t from, size_t longest) const {
        const size_t check = std::min<size_t>(256, expected.size() - from);
        for (size_t gap = 2; gap <= longest && at + gap + check <= recording.size(); gap += 2) {
            if (recording[at + gap - 2] != 0 || recording[at + gap - 1] != 0) return 0;
            if (std::equal(expected.begin() + std::ptrdiff_t(from), expected.begin() + std::ptrdiff_t(from + check),
                           recording.begin() + std::ptrdiff_t(at + gap))) {
                return gap;
            }
        }
        return 0;
    }

    test::TempDir dir;
    std::filesystem::path song = dir / "song.bin";
    std::filesystem::path reference = dir / "reference.wav";
    std::vector<int16_t> expected;
};

// SDL's disk driver writes exactly what the player's callback delivered.
TEST_F(PlayerOutputTest, DeliversTheRenderedSongAfterOneSecondOfSilence) {
    const std::filesystem::path recording = dir / "disk.raw";
    const std::string errors = Play({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", recording.string()}});
    EXPECT_EQ(errors.find("fell behind"), std::string::npos) << errors;
    // How busy rendering kept its core is reported at the end.
    EXPECT_NE(errors.find("songtool: the render thread kept "), std::string::npos) << errors;
    EXPECT_NE(errors.find("% of one core busy ("), std::string::npos) << errors;
    EXPECT_NE(errors.find("; the output never ran short\n"), std::string::npos) << errors;
    // So is how the render thread was scheduled.
    EXPECT_NE(errors.find("songtool: the render thread ran at "), std::string::npos) << errors;
    const std::vector<int16_t> values = test::Samples(test::ReadFile(recording));
    ExpectSongAfterSilence(values);
    // The recording starts with playback itself: the song comes at most a
    // moment after the ring's second of silence.
    EXPECT_LT(test::FirstSound(values) - test::FirstSound(expected), kRingValues + kRingValues / 2);
}

// An output that asks for sound late (the disk driver waiting 100 ms between
// calls for 23 ms of sound) has dropped out in between: that is reported.
TEST_F(PlayerOutputTest, ReportsAnOutputThatAsksForSoundLate) {
    const std::string errors = Play({{"SDL_AUDIODRIVER", "disk"},
                                     {"SDL_DISKAUDIOFILE", (dir / "disk.raw").string()},
                                     {"SDL_DISKAUDIODELAY", "100"}});
    EXPECT_NE(errors.find("songtool: the audio output asked for sound late "), std::string::npos) << errors;
    EXPECT_NE(errors.find("there may have been dropouts"), std::string::npos) << errors;
}

// A song that renders several times slower than real time: 4,096 unison
// voices of subtractive synths. A stop request is seen within one slice of rendering,
// not after the whole second a refill may ask for.
TEST(PlayerStop, ASongSlowerThanRealTimeStopsAtOnce) {
    SongModel slow(120, test::kRate, 30.0);
    constexpr int32_t kSynths = 16;
    for (int32_t synth = 0; synth < kSynths; ++synth) {
        SongModel::Track& pad = slow.AddTrack(0.02f);
        // The defaults, but notes held at full level and 16 voices a note.
        pad.AddDevice(1,
                      {0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f,  0.0f, 0.0f,  0.0f, 0.0f,  0.5f, 0.0f,  0.0f, 0.0f,
                       0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.03f, 1.0f, 0.02f, 0.0f, 0.03f, 1.0f, 0.02f, 0.5f, 1.0f});
        for (int32_t note = 0; note < 16; ++note) pad.Note(0, 30 * test::kRate, uint8_t(36 + 2 * note + synth));
    }
    SongModel::Track& master = slow.AddTrack();
    for (int32_t synth = 0; synth < kSynths; ++synth) master.Input(synth);
    test::TempDir dir;
    test::WriteFile(dir / "slow.bin", test::AsString(SongWriter::Bytes(slow)));
    test::ChildProcess play({SONGTOOL_PATH, "play", (dir / "slow.bin").string()},
                            {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (dir / "disk.raw").string()}},
                            dir / "play.out", dir / "play.err");
    ASSERT_TRUE(play.Started());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (test::ReadFile(dir / "play.out").find("Player activated.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_NE(test::ReadFile(dir / "play.out").find("Player activated."), std::string::npos)
        << test::ReadFile(dir / "play.err");
    std::this_thread::sleep_for(1500ms);  // well into rendering the first second
    const auto signalled = std::chrono::steady_clock::now();
    play.Signal(SIGINT);
    const std::optional<int> status = play.Wait(30s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << test::ReadFile(dir / "play.err");
    // 100 ms as a rule; more room here for a loaded machine and the sanitizers.
    EXPECT_LT(seconds, 1.0);
    EXPECT_NE(test::ReadFile(dir / "play.err").find("fell behind"), std::string::npos)
        << "the song was meant to render slower than real time";
}

// A private PulseAudio daemon with a null sink whose monitor can be
// recorded; stopped by the pid in its pid file.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::filesystem::path& runtimeDir) : runtimeDir(runtimeDir) {
        std::filesystem::create_directories(runtimeDir);
        std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
        environment = {{"XDG_RUNTIME_DIR", runtimeDir.string()},
                       {"HOME", runtimeDir.string()},
                       {"PULSE_SERVER", "unix:" + (runtimeDir / "pulse" / "native").string()}};
        // Without rewinds and shared memory the null sink passed the samples
        // through unchanged and without gaps in trials.
        const auto started = test::Run(
            {"/usr/bin/pulseaudio", "-D", "-n", "--exit-idle-time=-1", "--disable-shm=yes",
             "--load=module-native-protocol-unix auth-anonymous=1",
             "--load=module-null-sink sink_name=" + std::string(kSink) + " norewinds=1 rate=44100 channels=2"},
            environment, runtimeDir / "daemon.out", runtimeDir / "daemon.err", 20s);
        if (!started || !WIFEXITED(*started) || WEXITSTATUS(*started) != 0) return;
        pid = std::atoi(test::ReadFile(runtimeDir / "pulse" / "pid").c_str());
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            const auto info = test::Run({"/usr/bin/pactl", "info"}, environment, runtimeDir / "pactl.out",
                                        runtimeDir / "pactl.err", 5s);
            ready = info && WIFEXITED(*info) && WEXITSTATUS(*info) == 0;
            if (!ready) std::this_thread::sleep_for(50ms);
        }
    }
    ~PrivateSoundServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int attempt = 0; attempt < 200 && kill(pid, 0) == 0; ++attempt) std::this_thread::sleep_for(10ms);
        if (kill(pid, 0) == 0) kill(pid, SIGKILL);
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Whether anything is recording from the server.
    bool Recording() const {
        test::Run({"/usr/bin/pactl", "list", "short", "source-outputs"}, environment, runtimeDir / "outputs.out",
                  runtimeDir / "outputs.err", 5s);
        return !test::ReadFile(runtimeDir / "outputs.out").empty();
    }

    static constexpr const char* kSink = "playertest";
    std::filesystem::path runtimeDir;
    std::map<std::string, std::string> environment;
    pid_t pid = -1;
    bool ready = false;
};

// Through a sound server, as on a desktop: the server takes the callback's
// data at its own pace, and what reaches the sink is the song. On a busy
// machine the server may miss a turn and play a moment of silence before it
// goes on with the same data; the player's own report says whether it fell
// behind.
TEST_F(PlayerOutputTest, PlaysTheSongThroughASoundServer) {
    if (!std::filesystem::exists("/usr/bin/pulseaudio") || !std::filesystem::exists("/usr/bin/parecord")) {
        GTEST_SKIP() << "pulseaudio and parecord are not installed (scripts/setup installs them)";
    }
    PrivateSoundServer server(dir / "runtime");
    ASSERT_TRUE(server.ready) << test::ReadFile(dir / "runtime" / "daemon.err");
    const std::filesystem::path recording = dir / "sink.wav";
    {
        test::ChildProcess recorder({"/usr/bin/parecord", "--latency-msec=20",
                                     "--device=" + std::string(PrivateSoundServer::kSink) + ".monitor",
                                     "--file-format=wav", recording.string()},
                                    server.environment, dir / "record.out", dir / "record.err");
        ASSERT_TRUE(recorder.Started());
        for (int attempt = 0; attempt < 100 && !server.Recording(); ++attempt) std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(server.Recording()) << test::ReadFile(dir / "record.err");

        std::map<std::string, std::string> environment = server.environment;
        environment["SDL_AUDIODRIVER"] = "pulseaudio";
        const std::string errors = Play(environment);
        EXPECT_EQ(errors.find("fell behind"), std::string::npos) << errors;

        std::this_thread::sleep_for(200ms);  // the last output on its way to the monitor
        recorder.Signal(SIGINT);             // parecord completes the WAV header and ends
        const auto ended = recorder.Wait(10s);
        ASSERT_TRUE(ended && WIFEXITED(*ended)) << test::ReadFile(dir / "record.err");
    }
    ExpectSongAfterSilence(test::WavSamples(test::ReadFile(recording)), true);
}

// No sound server to talk to: the player says so, points at the WAV
// export, and fails instead of showing a clock over silence.
TEST(PlayerWithoutOutput, SaysWhyAndExitsWithOne) {
    test::TempDir dir;
    const std::filesystem::path runtime = dir / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const auto status = test::Run({PLAYER_PATH},
                                  {{"SDL_AUDIODRIVER", "pulseaudio"},
                                   {"XDG_RUNTIME_DIR", runtime.string()},
                                   {"HOME", runtime.string()},
                                   {"PULSE_SERVER", "unix:" + (runtime / "nowhere").string()}},
                                  dir / "out", dir / "err", 30s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string errors = test::ReadFile(dir / "err");
    EXPECT_NE(errors.find("player: no audio output is available: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("PulseAudio"), std::string::npos) << "SDL's reason is missing: " << errors;
    EXPECT_NE(errors.find("player -w"), std::string::npos) << errors;
    EXPECT_EQ(test::ReadFile(dir / "out"), "");
}

}  // namespace
