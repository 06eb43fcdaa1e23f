#include "app/shutdown_signals.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace {

// How long the handler keeps the system from ending the process after the
// console closes, while the program shuts down in order.
constexpr auto kCloseGrace = std::chrono::seconds(3);

}  // namespace

ShutdownSignals::ShutdownSignals() {
    caught.store(0);
    gone.store(false);
    installed = SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(Handle), TRUE) != 0;
}

ShutdownSignals::~ShutdownSignals() {
    gone.store(true);
    if (installed) SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(Handle), FALSE);
}

// Runs on a thread of its own that the system starts for each event.
int __stdcall ShutdownSignals::Handle(unsigned long event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    int none = 0;
    caught.compare_exchange_strong(none, interrupt ? SIGINT : SIGTERM);
    if (!interrupt) {
        // Returning lets the system end the process at once.
        const auto until = std::chrono::steady_clock::now() + kCloseGrace;
        while (!gone.load() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return TRUE;
}
