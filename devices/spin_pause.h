#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Tells the processor that the caller is in a spin-wait loop (where it has
// such a hint), which frees resources for the other hardware thread.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
