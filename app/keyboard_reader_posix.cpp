#include "app/keyboard_reader.h"

#include <poll.h>
#include <unistd.h>

KeyboardReader::KeyboardReader(int fd) : fd(fd) {
    // A background job must not touch the terminal (and would be stopped
    // for trying): it gets no keyboard.
    if (!isatty(fd) || tcgetpgrp(fd) != getpgrp()) return;
    if (tcgetattr(fd, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;  // reads return at once, with whatever is there
    raw.c_cc[VTIME] = 0;
    active = tcsetattr(fd, TCSANOW, &raw) == 0;
}

KeyboardReader::~KeyboardReader() {
    if (active) tcsetattr(fd, TCSANOW, &saved);
}

bool KeyboardReader::EscapePressed() {
    if (!active) return false;
    bool escape = false;
    bool readAny = false;
    uint8_t bytes[64];
    pollfd waiting{fd, POLLIN, 0};
    while (poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) {
        const ssize_t got = read(fd, bytes, sizeof bytes);
        if (got <= 0) break;
        readAny = true;
        escape = Scan(bytes, int32_t(got)) || escape;
    }
    // A 0x1b that nothing followed since the last call was a lone Escape.
    if (!readAny) escape = Scan(nullptr, 0);
    return escape;
}
