#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

// Holds back the signals that end the program (Ctrl-C, SIGTERM, SIGHUP, a
// closed pipe) while it lives, so that a set of files put in place together
// (a song and its names, a source and its recordings, a mix and its stems)
// is put in place whole: a signal that comes meanwhile takes its course once
// the last is in place. The renames take microseconds. On Windows, where a
// console's Ctrl-C comes on a thread of its own, nothing is held.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t before{};
    bool held = false;
#endif
};
