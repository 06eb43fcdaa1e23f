#include "app/keyboard_reader.h"

#include <poll.h>
#include <unistd.h>

namespace {

constexpr uint8_t kEscape = 0x1b;

}  // namespace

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

bool KeyboardReader::Scan(const uint8_t* bytes, int32_t count) {
    if (count == 0) {
        const bool pending = state == State::Escape;
        if (pending) state = State::Text;
        return pending;
    }
    bool escape = false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        switch (state) {
            case State::Text:
                if (byte == kEscape) state = State::Escape;
                break;
            case State::Escape:
                if (byte == '[') {
                    state = State::Csi;
                } else if (byte == 'O') {
                    state = State::Ss3;
                } else {
                    escape = true;
                    state = byte == kEscape ? State::Escape : State::Text;
                }
                break;
            case State::Csi:
                // Parameters and intermediates run up to a final byte
                // (0x40..0x7e); another 0x1b starts afresh.
                if (byte == kEscape) {
                    state = State::Escape;
                } else if (byte >= 0x40 && byte <= 0x7e) {
                    state = State::Text;
                }
                break;
            case State::Ss3: state = byte == kEscape ? State::Escape : State::Text; break;
        }
    }
    return escape;
}
