#include "app/player.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "app/thread_scheduling.h"
#include "app/render_threads.h"
#include "engine/song.h"

namespace {

int32_t RingBytes(int32_t sampleRate, int32_t milliseconds) {
    return int32_t(int64_t(sampleRate) * LoopingBuffer::kFrameBytes * milliseconds / 1000);
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Player::Player(const uint8_t* songData, Output output, int32_t ringMilliseconds)
    : song(std::make_unique<Song>(songData)), buffer(RingBytes(song->SampleRate(), ringMilliseconds)) {
    sampleRate = song->SampleRate();
    songValuesLeft = 2 * int64_t(song->LengthInSamples());
    Start(output);
}

Player::Player(int32_t sampleRate, Feed startFeed, int32_t ringMilliseconds)
    : feed(std::move(startFeed)), buffer(RingBytes(sampleRate, ringMilliseconds)), playing(true) {
    this->sampleRate = sampleRate;
    fillFirst = true;
    Start(Output::Device);
}

void Player::Start(Output output) {
    if (output == Output::None) return;
    if (!buffer.Open(sampleRate, &outputError)) {
        if (outputError.empty()) outputError = "unknown reason";
        return;
    }
    // The render thread renders with the help of one thread per further
    // core, with the same output. The helpers are started here, at normal
    // priority: at the render thread's real-time priority they would take
    // every core whenever the song renders slower than real time, and starve
    // the audio output's own thread. The render thread never spins for long
    // on a helper (it sleeps instead), and the ring holds a second of sound,
    // so a helper that is descheduled for a while only delays a refill.
    const int32_t cores = RenderThreads::Cores();
    int32_t threads = song ? song->UseThreads(cores) : cores;
    for (;;) {
        try {
            thread = std::thread(&Player::RenderThread, this);
            break;
        } catch (const std::system_error& error) {
            if (threads == 1 || !song) {
                // Nothing would ever play: as good as having no output at all.
                outputError = std::string("the render thread could not start: ") + error.what();
                return;
            }
            threads = song->UseThreads(1);  // the helpers may hold the last room there is
        }
    }
    if (threads < cores) {
        threadsNote = song->Shares() ? RenderThreads::Shortfall(threads, cores) : RenderThreads::Unshared(cores);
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
    const int32_t slice = 2 * std::max(sampleRate * kStopSliceMilliseconds / 1000, 1);
    for (int32_t done = 0; done < count; done += slice) {
        const int32_t n = std::min(slice, count - done);
        if (stopping.load()) {
            std::memset(values + done, 0, sizeof(int16_t) * size_t(count - done));
            return;
        }
        if (feed) {
            feed(values + done, n);
        } else {
            // The song, then silence: what it renders past its length is
            // not played.
            const int32_t sounding = int32_t(std::min<int64_t>(n, songValuesLeft));
            if (sounding > 0) song->Render(values + done, sounding);
            std::memset(values + done + sounding, 0, sizeof(int16_t) * size_t(n - sounding));
            songValuesLeft -= sounding;
        }
    }
}

bool Player::Delivered(int64_t frames) const {
    const int64_t start = songStartBytes.load();
    if (start < 0) return false;
    const int64_t device = int64_t(LoopingBuffer::kDeviceFrames) * LoopingBuffer::kFrameBytes;
    return cursorBytes.load() >= start + frames * LoopingBuffer::kFrameBytes + device;
}

double Player::SecondsTaken() const {
    const int64_t start = songStartBytes.load();
    const int64_t taken = cursorBytes.load() - start;
    if (start < 0 || taken <= 0) return 0.0;
    return double(taken / LoopingBuffer::kFrameBytes) / sampleRate;
}

void Player::FillWholeRing() {
    std::lock_guard<std::mutex> guard(lock);
    LoopingBuffer::Region first, second;
    buffer.Lock(0, buffer.Size(), &first, &second);
    Fill(static_cast<int16_t*>(first.data), first.bytes / 2);
    if (second.bytes != 0) Fill(static_cast<int16_t*>(second.data), second.bytes / 2);
    buffer.Unlock(first, second);
    lastWrite = 0;
    songStartBytes.store(0);
}

void Player::RefillPass() {
    std::lock_guard<std::mutex> guard(lock);
    const int32_t p = buffer.GetCurrentPosition();
    if (p == lastWrite) return;
    int32_t a = p - lastWrite;  // bytes played since the last refill
    if (a < 0) a += buffer.Size();
    if (a < kMinRefillBytes) return;
    // What is written now is played when the cursor next comes round to
    // it, one ring after where it was written.
    const int64_t before = cursorBytes.load();
    cursorBytes.store(before + a);
    if (playing && songStartBytes.load() < 0) songStartBytes.store(before + buffer.Size());
    LoopingBuffer::Region first, second;
    buffer.Lock(lastWrite, a, &first, &second);
    Fill(static_cast<int16_t*>(first.data), first.bytes / 2);
    if (second.bytes != 0) Fill(static_cast<int16_t*>(second.data), second.bytes / 2);
    buffer.Unlock(first, second);
    lastWrite = p;
}

void Player::RenderThread() {
    priority = ThreadScheduling::RaiseCallingThread();
    // Unless playback is on from the start, the ring has not been written
    // yet: the first pass plays its silence.
    if (fillFirst) FillWholeRing();
    buffer.Play();
    lastWrite = 0;
    const double cpuStart = ThreadScheduling::CpuSeconds();
    const double allStart = ThreadScheduling::ProcessCpuSeconds();
    const double wallStart = WallSeconds();
    double secondCpu = cpuStart;  // at the start of the current whole second
    double secondWall = wallStart;
    while (!stopping.load()) {
        RefillPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
        const double wall = WallSeconds();
        if (wall - secondWall >= 1.0) {
            const double cpu = ThreadScheduling::CpuSeconds();
            load.peak = std::max(load.peak, (cpu - secondCpu) / (wall - secondWall));
            secondCpu = cpu;
            secondWall = wall;
        }
    }
    const double wall = WallSeconds() - wallStart;
    if (wall > 0.0) {
        load.average = (ThreadScheduling::CpuSeconds() - cpuStart) / wall;
        load.allThreads = (ThreadScheduling::ProcessCpuSeconds() - allStart) / wall;
    }
    load.peak = std::max(load.peak, load.average);
}
