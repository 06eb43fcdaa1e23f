/*
 * Blocks SIGINT, SIGTERM, SIGHUP and SIGPIPE with sigprocmask for the object's lifetime. The
 * destructor restores the saved mask only if blocking succeeded. On Windows nothing is done.
 */
#include "tools/songtool/signals_held.h"

#include <initializer_list>

#ifndef _WIN32

SignalsHeld::SignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&ending, signal);
    held = sigprocmask(SIG_BLOCK, &ending, &before) == 0;
}

SignalsHeld::~SignalsHeld() {
    if (held) sigprocmask(SIG_SETMASK, &before, nullptr);
}

#else

SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;

#endif
