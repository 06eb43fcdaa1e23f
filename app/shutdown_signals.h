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
class ShutdownSignals {
public:
    ShutdownSignals();
    ~ShutdownSignals();  // puts the previous handlers back
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // The first signal caught, or 0.
    int Caught() const { return caught.load(); }

    static constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

private:
    static void Handle(int signal);

    static_assert(std::atomic<int>::is_always_lock_free, "the handler must not take a lock");
    static inline std::atomic<int> caught{0};
    std::array<struct sigaction, kSignals.size()> previous{};
    std::array<bool, kSignals.size()> installed{};
};
