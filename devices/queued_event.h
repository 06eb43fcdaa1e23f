#pragma once

#include <cstdint>

// A note event waiting for its sample inside the next Process call.
struct QueuedEvent {
    enum Kind : int32_t { Free = 0, Start = 1, Release = 2 };
    int32_t kind = Free;
    int32_t delay = 0;  // samples from the current point of the block
    int32_t note = 0;
    int32_t velocity = 0;  // starts only
};
