#pragma once

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

// Waiting for another thread to change an atomic value: spin a few
// microseconds (work comes every few hundred), then sleep until notified.

// Tells the processor that the caller is in a spin-wait loop (where it has
// such a hint), which frees resources for the other hardware thread.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Returns once value differs from old.
template <typename T>
void AwaitChange(const std::atomic<T>& value, T old) {
    static_assert(sizeof(std::atomic<T>) == sizeof(T) && std::atomic<T>::is_always_lock_free);
    constexpr int32_t kSpins = 4000;
    for (int32_t spin = 0; spin < kSpins; ++spin) {
        if (value.load(std::memory_order_acquire) != old) return;
        SpinPause();
    }
#ifdef _WIN32
    // The C++ library's atomic wait on Windows (GCC 12) can miss a
    // notification and sleep for ever; the system's own address wait cannot.
    while (value.load(std::memory_order_acquire) == old) {
        WaitOnAddress(const_cast<std::atomic<T>*>(&value), &old, sizeof old, INFINITE);
    }
#else
    value.wait(old, std::memory_order_acquire);
#endif
}

// Wakes every thread in AwaitChange on value (cheap while none sleeps).
template <typename T>
void NotifyChange(std::atomic<T>& value) {
#ifdef _WIN32
    WakeByAddressAll(&value);
#else
    value.notify_all();
#endif
}
