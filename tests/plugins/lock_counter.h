#pragma once

#include <cstdint>

// A test program that links lock_counter.cpp counts every lock of a
// pthread mutex (std::mutex included) that any code in the process takes,
// plugins loaded from shared objects too: the program's own
// pthread_mutex_lock stands in front of the C library's.
namespace lock_counter {

int64_t Locks();

}  // namespace lock_counter
