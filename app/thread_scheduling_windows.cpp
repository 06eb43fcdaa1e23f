#include "app/thread_scheduling.h"

#include <windows.h>

std::string ThreadScheduling::RaiseCallingThread() {
    // The highest priority a thread of a normal-class process can have; the
    // real-time class above it is kept for the system's own work.
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
        return "time-critical priority (THREAD_PRIORITY_TIME_CRITICAL)";
    }
    return "normal priority (the thread priority could not be raised)";
}

namespace {

double Seconds(const FILETIME& kernel, const FILETIME& user) {
    auto seconds = [](const FILETIME& time) {
        return double((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;  // 100 ns units
    };
    return seconds(kernel) + seconds(user);
}

}  // namespace

double ThreadScheduling::CpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
    return Seconds(kernel, user);
}

double ThreadScheduling::ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    return Seconds(kernel, user);
}
