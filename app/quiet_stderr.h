#pragma once

#include <fcntl.h>
#include <unistd.h>

// Sends standard error to /dev/null while it lives, then puts it back. For
// libraries that print their own diagnostics (the ALSA library lists every
// configuration step that fails on a machine without a sound card) where
// the program reports the failure itself, in its own words.
class QuietStderr {
public:
    QuietStderr() {
        saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;  // the real standard error, while it is replaced
};
