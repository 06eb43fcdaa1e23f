#include "app/thread_scheduling.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>

// Real-time scheduling where permitted (as root, or within the RLIMIT_RTPRIO
// that desktop systems grant their users' audio programs), else the lowest
// nice value allowed, else nothing.
std::string ThreadScheduling::RaiseCallingThread() {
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

namespace {

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

}  // namespace

double ThreadScheduling::CpuSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

double ThreadScheduling::ProcessCpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
