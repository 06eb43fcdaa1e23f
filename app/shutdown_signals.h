#pragma once

#include <signal.h>

#include <array>
#include <atomic>

// Turns Ctrl-C (SIGINT), SIGTERM, SIGHUP and SIGPIPE (the clock's reader
// went away) into a request to stop, for as long as the object exists, so
// that the program can end in order (threads joined, terminal restored)
// instead of dying wherever it is. A signal that
// was ignored when the program started (nohup, a background job) stays
// ignored. Only one may exist at a time.
//
// On Windows a console control handler does the same: Ctrl-C and Ctrl-Break
// are caught as SIGINT; closing the console, logging off and shutting down
// as SIGTERM (the system ends the process shortly after those, so the
// handler holds them back until the object goes, for a few seconds at most).
class ShutdownSignals {
public:
    ShutdownSignals();
    ~ShutdownSignals();  // puts the previous handlers back
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // The first signal caught, or 0.
    int Caught() const { return caught.load(); }

#ifdef _WIN32
    static constexpr std::array<int, 2> kSignals{SIGINT, SIGTERM};
#else
    static constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
#endif

private:
    static_assert(std::atomic<int>::is_always_lock_free, "the handler must not take a lock");
    static inline std::atomic<int> caught{0};
#ifdef _WIN32
    static int __stdcall Handle(unsigned long event);
    static inline std::atomic<bool> gone{false};  // the object has gone: the handler may return
    bool installed = false;
#else
    static void Handle(int signal);
    std::array<struct sigaction, kSignals.size()> previous{};
    std::array<bool, kSignals.size()> installed{};
#endif
};
