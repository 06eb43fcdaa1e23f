#include "app/real_time_playback.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "app/keyboard_reader.h"
#include "app/playback_clock.h"
#include "app/player.h"
#include "app/shutdown_signals.h"
#include "engine/song.h"

namespace {

constexpr auto kClockInterval = std::chrono::milliseconds(10);

}  // namespace

int PlayInRealTime(const uint8_t* songData, const char* program, const char* instead, const PlaybackFeed* feed) {
    int signal = 0;
    int32_t fellBehind = 0;
    Player::Load load;
    std::string priority;
    LoopingBuffer::Lateness lateOutput;
    {
        const int32_t ring = feed ? feed->ringMilliseconds : Player::kRingMilliseconds;
        Player player(songData, Player::Output::Device, ring);
        if (!player.outputError.empty()) {
            std::fprintf(stderr, "%s: no audio output is available: %s\n%s\n", program, player.outputError.c_str(),
                         instead);
            return 1;
        }
        if (!player.threadsNote.empty()) std::fprintf(stderr, "%s: %s\n", program, player.threadsNote.c_str());
        double length = player.song->Length();
        if (feed) {
            std::lock_guard<std::mutex> guard(player.lock);
            player.feed = feed->render;
            length = feed->seconds;
        }
        ShutdownSignals signals;
        KeyboardReader keyboard;
        std::printf("Player activated. Press ESC to quit.\n");
        std::fflush(stdout);
        player.SwitchOn();
        const uint32_t start = PlaybackClock::Now();
        for (;;) {
            if (keyboard.EscapePressed() || signals.Caught() != 0) break;
            const double t = PlaybackClock::Seconds(start, PlaybackClock::Now(), ring * 0.001);
            if (t >= length) break;
            std::fputs(PlaybackClock::Text(t).c_str(), stdout);
            std::fflush(stdout);
            std::this_thread::sleep_for(kClockInterval);
        }
        std::printf("\n");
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
