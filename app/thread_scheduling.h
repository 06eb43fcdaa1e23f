#pragma once

#include <string>

// How the render thread is scheduled and how much processor time it takes,
// on each platform (thread_scheduling_posix.cpp, thread_scheduling_windows.cpp).
class ThreadScheduling {
public:
    // Raises the calling thread's priority as high as the system allows and
    // says how it now runs ("real-time priority 99 (SCHED_FIFO)", ...).
    static std::string RaiseCallingThread();
    // Processor time the calling thread has used, in seconds.
    static double CpuSeconds();
    // Processor time every thread of the program has used, in seconds.
    static double ProcessCpuSeconds();
};
