/*
 * Installs Handle for each signal through sigaction, keeping each prior disposition so the
 * destructor restores only those it replaced; Handle only records the signal.
 */
#include "app/shutdown_signals.h"

ShutdownSignals::ShutdownSignals() {
    caught.store(0);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (sigaction(kSignals[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = Handle;
        sigemptyset(&action.sa_mask);
        installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

ShutdownSignals::~ShutdownSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (installed[i]) sigaction(kSignals[i], &previous[i], nullptr);
    }
}

void ShutdownSignals::Handle(int signal) {
    int none = 0;
    // Only the first signal is kept: once caught is non-zero the exchange fails, so a later
    // SIGPIPE cannot hide an earlier SIGINT.
    caught.compare_exchange_strong(none, signal);
}
