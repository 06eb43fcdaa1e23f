#include "app/real_time_playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "app/keyboard_reader.h"
#include "app/playback_clock.h"
#include "app/player.h"
#include "app/shutdown_signals.h"
#include "app/terminal.h"
#include "engine/song.h"

namespace {

constexpr auto kClockInterval = std::chrono::milliseconds(10);
// How long past the song's end by the wall clock playback waits for an
// output that has stopped taking sound.
constexpr double kStalledSeconds = 2.0;

// How long the output's own buffer sounds.
std::chrono::milliseconds DeviceBufferTime(int32_t sampleRate) {
    return std::chrono::milliseconds(int64_t(LoopingBuffer::kDeviceFrames) * 1000 / std::max(sampleRate, 1) + 1);
}

}  // namespace

int PlayInRealTime(const uint8_t* songData, const char* program, const char* instead, const PlaybackFeed* feed) {
    int signal = 0;
    int32_t fellBehind = 0;
    Player::Load load;
    std::string priority;
    LoopingBuffer::Lateness lateOutput;
    {
        const int32_t ring = feed ? feed->ringMilliseconds : Player::kRingMilliseconds;
        std::unique_ptr<Player> made = feed ? std::make_unique<Player>(feed->sampleRate, feed->render, ring)
                                            : std::make_unique<Player>(songData, Player::Output::Device, ring);
        Player& player = *made;
        if (!player.outputError.empty()) {
            std::fprintf(stderr, "%s: no audio output is available: %s\n%s\n", program, player.outputError.c_str(),
                         instead);
            return 1;
        }
        if (!player.threadsNote.empty()) std::fprintf(stderr, "%s: %s\n", program, player.threadsNote.c_str());
        const double length = feed ? feed->seconds : player.song->Length();
        const int32_t rate = feed ? feed->sampleRate : player.song->SampleRate();
        // Frames to hand to the output before stopping: every one of the
        // song's (or the feed's), so that none of its end is cut off.
        const int64_t frames =
            feed ? int64_t(std::ceil(length * rate - 1e-6)) : int64_t(player.song->LengthInSamples());
        ShutdownSignals signals;
        KeyboardReader keyboard;
        std::printf("Player activated. Press ESC to quit.\n");
        std::fflush(stdout);
        player.SwitchOn();
        const uint32_t start = PlaybackClock::Now();
        // The elapsed time on standard output: redrawn in place on a
        // terminal; in a file or a pipe, a line at most every
        // Terminal::kLineSeconds.
        const bool terminal = Terminal::Is(stdout);
        double nextLine = Terminal::kLineSeconds;
        for (;;) {
            if (keyboard.EscapePressed() || signals.Caught() != 0) break;
            if (player.Delivered(frames)) {
                // The sound card still holds up to a device buffer of it.
                std::this_thread::sleep_for(DeviceBufferTime(rate));
                break;
            }
            // An output that stopped taking sound does not hold playback
            // up for ever: by the wall clock, the song is long over.
            if (PlaybackClock::Seconds(start, PlaybackClock::Now(), ring * 0.001) > length + kStalledSeconds) break;
            const double t = std::min(player.SecondsTaken(), length);
            if (terminal || t >= nextLine) {
                nextLine = t + Terminal::kLineSeconds;
                const std::string text = PlaybackClock::Text(t);
                std::fputs(terminal ? text.c_str() : (text.substr(1) + "\n").c_str(), stdout);  // no "\r" in a file
                std::fflush(stdout);
            }
            std::this_thread::sleep_for(kClockInterval);
        }
        if (terminal) std::fputs("\n", stdout);
        std::fflush(stdout);
        player.Stop();
        fellBehind = player.FellBehindCount();
        load = player.RenderLoad();
        priority = player.RenderPriority();
        lateOutput = player.buffer.LateCallbacks();
        signal = signals.Caught();
    }  // terminal settings and signal handlers back, output closed, song deleted

    std::fprintf(stderr,
                 "%s: the render thread kept %.1f%% of one core busy (%.1f%% in its busiest second; the whole "
                 "program %.1f%%)%s\n",
                 program, 100.0 * load.average, 100.0 * load.peak, 100.0 * load.allThreads,
                 fellBehind == 0 ? "; the output never ran short" : "");
    if (!priority.empty()) std::fprintf(stderr, "%s: the render thread ran at %s\n", program, priority.c_str());
    if (lateOutput.count > 0) {
        std::fprintf(stderr,
                     "%s: the audio output asked for sound late %d time%s (the longest wait %.0f ms): there may "
                     "have been dropouts\n",
                     program, lateOutput.count, lateOutput.count == 1 ? "" : "s", 1000.0 * lateOutput.longestGap);
    }
    if (fellBehind > 0) {
        std::fprintf(stderr,
                     "%s: playback fell behind %d time%s: the song was not rendered fast enough and silence was "
                     "heard instead\n",
                     program, fellBehind, fellBehind == 1 ? "" : "s");
    }
    if (signal != 0 && signal != SIGINT) {
        // Tell whoever started us how we ended, as an unhandled signal would.
        std::fflush(nullptr);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return 0;
}
