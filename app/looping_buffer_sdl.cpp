#include "app/looping_buffer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "app/quiet_stderr.h"

// The SDL audio device, which pulls from the ring through Callback.
struct LoopingBuffer::Device {
    SDL_AudioDeviceID id = 0;       // 0 while no device is open
    bool audioInitialised = false;  // whether Open started the audio subsystem
};

LoopingBuffer::~LoopingBuffer() {
    if (!device) return;
    if (device->id != 0) {
        // Pausing waits for a callback in progress and keeps SDL from calling
        // it again, so the ring can go. The device stays open until the
        // process ends: closing it would first sit out SDL's drain delay of
        // two device buffers and hold up quitting.
        SDL_PauseAudioDevice(device->id, 1);
    } else if (device->audioInitialised) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    delete device;
}

bool LoopingBuffer::Open(int32_t sampleRate, std::string* error) {
    // Ctrl-C and the like are the program's business, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The audio libraries' own diagnostics stay off the terminal: SDL's
    // error, which the caller prints, says what went wrong.
    QuietStderr quiet;
    if (!device) device = new Device;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    device->audioInitialised = true;
    this->sampleRate = sampleRate;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = uint16_t(kDeviceFrames);
    wanted.callback = Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts if the hardware differs, so the
    // callback always works in the ring's own format and frame count.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->id == 0) {
        *error = SDL_GetError();
        return false;
    }
    return true;
}

void LoopingBuffer::Play() {
    if (device && device->id != 0) SDL_PauseAudioDevice(device->id, 0);
}

int32_t LoopingBuffer::GetCurrentPosition() const { return RingPosition(); }

void LoopingBuffer::Lock(int32_t offset, int32_t bytes, Region* first, Region* second) {
    RingLock(offset, bytes, first, second);
}

void LoopingBuffer::Unlock(const Region& first, const Region& second) { RingUnlock(first, second); }

void LoopingBuffer::Callback(void* self, uint8_t* stream, int length) {
    auto* buffer = static_cast<LoopingBuffer*>(self);
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (buffer->lastCall >= 0.0) {
        const double gap = now - buffer->lastCall;
        if (gap > 2.0 * buffer->lastDuration + 0.005) buffer->lateCount.fetch_add(1, std::memory_order_relaxed);
        if (gap > buffer->longestGap.load(std::memory_order_relaxed)) {
            buffer->longestGap.store(gap, std::memory_order_relaxed);
        }
    }
    buffer->lastCall = now;
    buffer->lastDuration = double(length) / kFrameBytes / std::max(buffer->sampleRate, 1);
    buffer->Pull(stream, length);
}
