#include "app/keyboard_reader.h"

// The key scanner, on every platform; the keyboard itself is read in
// keyboard_reader_posix.cpp or keyboard_reader_windows.cpp.

namespace {

constexpr uint8_t kEscape = 0x1b;

}  // namespace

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
