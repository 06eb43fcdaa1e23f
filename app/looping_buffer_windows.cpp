#include "app/looping_buffer.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

// DirectSound's looping secondary buffer is the ring itself: the sound card
// plays it over and over, and the render thread writes into it with the
// buffer's own GetCurrentPosition, Lock and Unlock. The ring in memory is
// left to Pull (no device open).
struct LoopingBuffer::Device {
    ~Device() {
        if (buffer) buffer->Release();
        if (sound) sound->Release();
    }

    IDirectSound8* sound = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    // Where the play cursor was when the render thread last looked, and when.
    DWORD lastCursor = 0;
    double lastLook = -1.0;  // steady-clock seconds, -1 before the first look
};

namespace {

std::string Reason(const char* call, HRESULT result) {
    const char* name = result == DSERR_NODRIVER       ? "no sound driver or device"
                       : result == DSERR_ALLOCATED    ? "the device is in use"
                       : result == DSERR_OUTOFMEMORY  ? "out of memory"
                       : result == DSERR_BADFORMAT    ? "the device does not play this format"
                       : result == DSERR_INVALIDPARAM ? "invalid parameter"
                       : result == DSERR_UNSUPPORTED  ? "unsupported"
                                                      : "failed";
    char text[160];
    std::snprintf(text, sizeof text, "DirectSound: %s: %s (0x%08lx)", call, name, static_cast<unsigned long>(result));
    return text;
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LoopingBuffer::~LoopingBuffer() {
    if (!device) return;
    if (device->buffer) device->buffer->Stop();
    delete device;
}

bool LoopingBuffer::Open(int32_t rate, std::string* error) {
    delete device;
    device = new Device;
    sampleRate = rate;
    HRESULT result = DirectSoundCreate8(nullptr, &device->sound, nullptr);
    if (FAILED(result)) {
        *error = Reason("DirectSoundCreate8", result);
        return false;
    }
    // A console program has no window of its own to tie the sound to.
    HWND window = GetConsoleWindow();
    if (!window) window = GetDesktopWindow();
    result = device->sound->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (FAILED(result)) {
        *error = Reason("SetCooperativeLevel", result);
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(kFrameBytes);
    format.nAvgBytesPerSec = DWORD(rate) * DWORD(kFrameBytes);
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    // The play cursor exactly where the sound is; heard whichever window has
    // the focus.
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    description.dwBufferBytes = DWORD(size);
    description.lpwfxFormat = &format;
    result = device->sound->CreateSoundBuffer(&description, &device->buffer, nullptr);
    if (FAILED(result)) {
        *error = Reason("CreateSoundBuffer", result);
        return false;
    }
    // The first pass is silence, as with the ring in memory.
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    result = device->buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    if (FAILED(result)) {
        *error = Reason("Lock", result);
        return false;
    }
    std::memset(first, 0, firstBytes);
    if (second) std::memset(second, 0, secondBytes);
    device->buffer->Unlock(first, firstBytes, second, secondBytes);
    return true;
}

void LoopingBuffer::Play() {
    if (device && device->buffer) device->buffer->Play(0, 0, DSBPLAY_LOOPING);
}

int32_t LoopingBuffer::GetCurrentPosition() const {
    if (!device || !device->buffer) return RingPosition();
    DWORD play = 0;
    DWORD write = 0;
    if (FAILED(device->buffer->GetCurrentPosition(&play, &write))) return 0;
    return int32_t(play % DWORD(size)) / kFrameBytes * kFrameBytes;
}

void LoopingBuffer::Lock(int32_t offset, int32_t bytes, Region* first, Region* second) {
    if (!device || !device->buffer) {
        RingLock(offset, bytes, first, second);
        return;
    }
    // Follow the play cursor to count the passes over audio that was not
    // rendered in time: the sound card then plays what the ring held from
    // the pass before, which cannot be taken back.
    const int32_t cursor = GetCurrentPosition();
    const double now = SteadySeconds();
    uint64_t moved = uint64_t((cursor - int32_t(device->lastCursor) + size) % size);
    if (device->lastLook >= 0.0) {
        // Whole laps between two looks leave the cursor where it was.
        const double bytesPerSecond = double(sampleRate) * kFrameBytes;
        const double unseen = (now - device->lastLook) - double(moved) / bytesPerSecond;
        moved += uint64_t(std::max(0.0, std::floor(unseen * bytesPerSecond / size + 0.5))) * uint64_t(size);
    }
    device->lastCursor = DWORD(cursor);
    device->lastLook = now;
    const uint64_t position = played.load(std::memory_order_relaxed) + moved;
    played.store(position, std::memory_order_relaxed);
    if (position > validEnd.load(std::memory_order_relaxed)) {
        if (!behind) fellBehind.fetch_add(1, std::memory_order_relaxed);
        behind = true;
    } else {
        behind = false;
    }

    offset = (offset % size + size) % size;
    bytes = std::clamp(bytes, 0, size);
    *first = {};
    *second = {};
    if (bytes == 0) return;
    void* a = nullptr;
    void* b = nullptr;
    DWORD aBytes = 0;
    DWORD bBytes = 0;
    HRESULT result = device->buffer->Lock(DWORD(offset), DWORD(bytes), &a, &aBytes, &b, &bBytes, 0);
    if (result == DSERR_BUFFERLOST && SUCCEEDED(device->buffer->Restore())) {
        result = device->buffer->Lock(DWORD(offset), DWORD(bytes), &a, &aBytes, &b, &bBytes, 0);
    }
    if (FAILED(result)) return;  // nothing to write this time
    *first = {a, int32_t(aBytes)};
    *second = {b, int32_t(bBytes)};
}

void LoopingBuffer::Unlock(const Region& first, const Region& second) {
    if (!device || !device->buffer) {
        RingUnlock(first, second);
        return;
    }
    if (first.data == nullptr) return;
    device->buffer->Unlock(first.data, DWORD(first.bytes), second.data, DWORD(second.bytes));
    // What lies behind the cursor now holds the coming pass.
    validEnd.store(played.load(std::memory_order_relaxed) + uint64_t(size), std::memory_order_relaxed);
}
