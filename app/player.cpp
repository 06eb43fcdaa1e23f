#include "app/player.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/song.h"

namespace {

int32_t RingBytes(int32_t sampleRate) {
    return int32_t(int64_t(sampleRate) * LoopingBuffer::kFrameBytes * Player::kRingMilliseconds / 1000);
}

// Raises the calling thread as far as the system lets it, and says how far:
// real-time scheduling where permitted (as root, or within the RLIMIT_RTPRIO
// that desktop systems grant their users' audio programs), else the lowest
// nice value allowed, else nothing.
std::string RaiseCallingThreadPriority() {
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
    bool raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
    rlimit limit{};
    if (!raised && getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0) {
        parameter.sched_priority = int(std::min<rlim_t>(limit.rlim_cur, rlim_t(parameter.sched_priority)));
        raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
    }
    if (raised) return "real-time priority " + std::to_string(parameter.sched_priority) + " (SCHED_FIFO)";
    // On Linux a nice value set with who = 0 applies to the calling thread.
    for (int nice = -20; nice < 0; ++nice) {
        if (setpriority(PRIO_PROCESS, 0, nice) == 0) {
            return "nice " + std::to_string(nice) + " (no real-time scheduling allowed: see ulimit -r)";
        }
    }
    return "normal priority (no real-time scheduling or lower nice value allowed: see ulimit -r)";
}

// Processor time the calling thread (or every thread of the program) has
// used, in seconds.
double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Player::Player(const uint8_t* songData, Output output)
    : song(std::make_unique<Song>(songData)), buffer(RingBytes(song->sampleRate)) {
    if (output == Output::None) return;
    if (!buffer.Open(song->sampleRate, &outputError)) {
        if (outputError.empty()) outputError = "unknown reason";
        return;
    }
    // The render thread renders with the help of one thread per further
    // core, with the same output. They are started here, at normal
    // priority: helpers at the render thread's real-time priority would
    // take every core whenever the song renders slower than real time, and
    // starve the audio output's own thread.
    song->UseThreads(int32_t(std::max(1u, std::thread::hardware_concurrency())));
    try {
        thread = std::thread(&Player::RenderThread, this);
    } catch (const std::system_error& error) {
        // Nothing would ever play: as good as having no output at all.
        outputError = std::string("the render thread could not start: ") + error.what();
    }
}

Player::~Player() { Stop(); }

void Player::Stop() {
    stopping.store(true);
    if (thread.joinable()) thread.join();
}

void Player::SwitchOn() {
    std::lock_guard<std::mutex> guard(lock);
    playing = true;
}

void Player::Fill(int16_t* values, int32_t count) {
    if (!playing) {
        std::memset(values, 0, sizeof(int16_t) * size_t(count));
        return;
    }
    // In slices, so that a request to stop is seen within one slice even
    // when the song renders slower than real time.
    const int32_t slice = 2 * std::max(song->sampleRate * kStopSliceMilliseconds / 1000, 1);
    for (int32_t done = 0; done < count; done += slice) {
        const int32_t n = std::min(slice, count - done);
        if (stopping.load()) {
            std::memset(values + done, 0, sizeof(int16_t) * size_t(count - done));
            return;
        }
        if (feed) {
            feed(values + done, n);
        } else {
            song->Render(values + done, n);
        }
    }
}

void Player::RefillPass() {
    std::lock_guard<std::mutex> guard(lock);
    const int32_t p = buffer.GetCurrentPosition();
    if (p == lastWrite) return;
    int32_t a = p - lastWrite;  // bytes played since the last refill
    if (a < 0) a += buffer.Size();
    if (a < kMinRefillBytes) return;
    LoopingBuffer::Region first, second;
    buffer.Lock(lastWrite, a, &first, &second);
    Fill(static_cast<int16_t*>(first.data), first.bytes / 2);
    if (second.bytes != 0) Fill(static_cast<int16_t*>(second.data), second.bytes / 2);
    buffer.Unlock(first, second);
    lastWrite = p;
}

void Player::RenderThread() {
    priority = RaiseCallingThreadPriority();
    // The ring has not been written yet: the first pass plays its silence.
    buffer.Play();
    lastWrite = 0;
    const double cpuStart = ThreadCpuSeconds();
    const double allStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wallStart = WallSeconds();
    double secondCpu = cpuStart;  // at the start of the current whole second
    double secondWall = wallStart;
    while (!stopping.load()) {
        RefillPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
        const double wall = WallSeconds();
        if (wall - secondWall >= 1.0) {
            const double cpu = ThreadCpuSeconds();
            load.peak = std::max(load.peak, (cpu - secondCpu) / (wall - secondWall));
            secondCpu = cpu;
            secondWall = wall;
        }
    }
    const double wall = WallSeconds() - wallStart;
    if (wall > 0.0) {
        load.average = (ThreadCpuSeconds() - cpuStart) / wall;
        load.allThreads = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - allStart) / wall;
    }
    load.peak = std::max(load.peak, load.average);
}
