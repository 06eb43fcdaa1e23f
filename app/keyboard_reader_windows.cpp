#include "app/keyboard_reader.h"

#include <io.h>
#include <windows.h>

KeyboardReader::KeyboardReader(int fd) : fd(fd) {
    const HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    // Only a console has keys to read; a pipe or a file has none.
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return;
    console = input;
    saved = mode;
    // Key presses arrive as they are typed, unechoed; Ctrl-C stays a
    // control event (ShutdownSignals).
    active =
        SetConsoleMode(input, (mode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT) != 0;
}

KeyboardReader::~KeyboardReader() {
    if (active) SetConsoleMode(static_cast<HANDLE>(console), DWORD(saved));
}

bool KeyboardReader::EscapePressed() {
    if (!active) return false;
    const HANDLE input = static_cast<HANDLE>(console);
    bool escape = false;
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
        INPUT_RECORD events[16];
        DWORD got = 0;
        if (!ReadConsoleInputW(input, events, 16, &got) || got == 0) break;
        for (DWORD i = 0; i < got; ++i) {
            const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
            if (events[i].EventType == KEY_EVENT && key.bKeyDown && key.wVirtualKeyCode == VK_ESCAPE) escape = true;
        }
    }
    return escape;
}
