#pragma once

#include <cstdint>

#ifndef _WIN32
#include <termios.h>
#endif

// Watches a terminal for the Escape key. While the reader exists, a terminal
// on the descriptor that this process has in the foreground is in
// non-canonical, no-echo mode and is read without ever blocking; its
// settings come back when the reader goes. Anywhere else (a pipe, a file, a
// background job) there is no keyboard and no key is ever reported.
// On Windows the descriptor's console input is read for key presses in the
// same way (without line editing or echo while the reader lives).
class KeyboardReader {
public:
    explicit KeyboardReader(int fd = 0);
    ~KeyboardReader();
    KeyboardReader(const KeyboardReader&) = delete;
    KeyboardReader& operator=(const KeyboardReader&) = delete;

    bool Active() const { return active; }
    // Reads what was typed since the last call; true if it held Escape.
    bool EscapePressed();
    // The key scanner behind EscapePressed, fed with typed bytes. A lone
    // 0x1b is Escape; 0x1b followed by '[' or 'O' starts the sequence of a
    // cursor or function key, which is skipped. A 0x1b that ends the input
    // is Escape unless the next call continues a sequence.
    bool Scan(const uint8_t* bytes, int32_t count);

private:
    enum class State { Text, Escape, Csi, Ss3 };

    int fd;
    bool active = false;
#ifdef _WIN32
    void* console = nullptr;  // the console input handle
    unsigned long saved = 0;  // its mode before
#else
    termios saved{};
#endif
    State state = State::Text;
};
