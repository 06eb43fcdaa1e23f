/*
 * Reports whether a stream is a terminal; a null stream counts as none.
 */
#include "app/terminal.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool Terminal::Is(std::FILE* stream) {
    if (!stream) return false;
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}
