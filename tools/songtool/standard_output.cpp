/*
 * Gives the path that writes go through to reach standard output, or refuses with a reason on
 * Windows or when it is a terminal.
 */
#include "tools/songtool/standard_output.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

std::string StandardOutput::Path(std::string* error) {
#ifdef _WIN32
    *error = "standard output (\"-\") cannot take a WAV file on Windows; name a file instead";
    return "";
#else
    if (isatty(STDOUT_FILENO)) {
        *error = "standard output (\"-\") is a terminal; send it to a file or a pipe (... - > song.wav, ... - | aplay)";
        return "";
    }
    // The kernel's name for it: written through, whatever it is.
    return "/dev/stdout";
#endif
}
