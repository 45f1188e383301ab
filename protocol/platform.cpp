// Everything that differs between Linux and Windows: reading standard input, the
// non-blocking input check of the search's poll, a closed output pipe, and the
// descriptors the bench tool swaps. One #if per function.
#include "protocol/platform.h"

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace {

#if defined(_WIN32)
// Standard input by the handle the process was given; any other descriptor by the C
// library's handle behind it.
HANDLE handle_of(int descriptor) {
    return descriptor == 0 ? GetStdHandle(STD_INPUT_HANDLE) : reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Set by the first input check and kept until the input is reset.
bool input_initialised = false;
bool input_is_pipe = false;
HANDLE input_handle = nullptr;

// Room to look past the typing in front of an Enter.
INPUT_RECORD queued_events[512];

// A console read in line mode returns only at an Enter, so a line can be read without
// waiting only when a key-down Enter is queued; a key pressed without one would make the
// read wait for the user and stall the search. The buffer also receives events that are
// not keys (focus and menu events always, whatever the mode says), and the read leaves
// the release of the Enter that ended its line behind it. Those are dropped while they
// are at the front, so that neither counts as input and switching windows cannot pile
// events up in front of what the user types next. A key press is never dropped: a
// release at the front belongs to a press that a read has already taken.
bool console_line_waiting(HANDLE console) {
    DWORD got = 0;
    for (;;) {
        if (!PeekConsoleInputA(console, queued_events, 1, &got) || got != 1) break;
        const INPUT_RECORD& front = queued_events[0];
        if (front.EventType == KEY_EVENT && front.Event.KeyEvent.bKeyDown) break;
        if (!ReadConsoleInputA(console, queued_events, 1, &got)) return false;
    }
    if (!PeekConsoleInputA(console, queued_events, sizeof queued_events / sizeof queued_events[0], &got)) return false;
    for (DWORD i = 0; i < got; ++i) {
        if (queued_events[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = queued_events[i].Event.KeyEvent;
        if (key.bKeyDown && (key.wVirtualKeyCode == VK_RETURN || key.uChar.AsciiChar == '\r')) return true;
    }
    return false;
}
#endif

}  // namespace

void platform_start() {
#if defined(_WIN32)
    // Windows has no signal for a broken pipe: a failed write just reports its error,
    // which the engine ignores as it ignores every other write result.
#else
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

std::size_t platform_read(int descriptor, char* buffer, std::size_t capacity) {
#if defined(_WIN32)
    // A console read of a large size can fail for want of the console's own buffer
    // memory; a line longer than one read is simply read in several.
    constexpr std::size_t largest_read = 16384;
    DWORD got = 0;
    if (!ReadFile(handle_of(descriptor), buffer, static_cast<DWORD>(capacity < largest_read ? capacity : largest_read),
                  &got, nullptr))
        return 0;
    return got;
#else
    for (;;) {
        const ssize_t got = read(descriptor, buffer, capacity);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got < 0 && errno == EINTR) continue;
        return 0;
    }
#endif
}

bool platform_input_pending(int descriptor) {
#if defined(_WIN32)
    if (!input_initialised) {
        input_initialised = true;
        input_handle = handle_of(descriptor);
        DWORD mode = 0;
        input_is_pipe = !GetConsoleMode(input_handle, &mode);
        // Window and mouse events are not input a user typed: fewer of them to drop.
        if (!input_is_pipe)
            SetConsoleMode(input_handle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    }
    DWORD waiting = 0;
    // A pipe whose query fails is closed or broken: the read will see that at once.
    if (input_is_pipe) return !PeekNamedPipe(input_handle, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0;
    return console_line_waiting(input_handle);
#else
    pollfd request{descriptor, POLLIN, 0};
    return poll(&request, 1, 0) > 0;
#endif
}

void platform_input_reset() {
#if defined(_WIN32)
    input_initialised = false;
#endif
}

int platform_null_input() {
#if defined(_WIN32)
    return _open("NUL", _O_RDONLY);
#else
    return open("/dev/null", O_RDONLY);
#endif
}

int platform_silence_output() {
    std::fflush(stdout);
#if defined(_WIN32)
    const int saved = _dup(1);
    const int null_output = _open("NUL", _O_WRONLY);
    _dup2(null_output, 1);
    _close(null_output);
#else
    const int saved = dup(1);
    const int null_output = open("/dev/null", O_WRONLY);
    dup2(null_output, 1);
    close(null_output);
#endif
    return saved;
}

void platform_restore_output(int saved) {
    std::fflush(stdout);
#if defined(_WIN32)
    _dup2(saved, 1);
    _close(saved);
#else
    dup2(saved, 1);
    close(saved);
#endif
}
