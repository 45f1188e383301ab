// The few things the engine asks of the operating system. platform.cpp answers each of
// them once for Linux and once for Windows, platform_wasm.cpp for WebAssembly (the build
// in wasm/ compiles it in platform.cpp's place); no other file of the engine or its tools
// includes an operating-system header.
#pragma once

#include <cstddef>

// Once at start: a client that closes its end of the output pipe must not end the process.
void platform_start();

// Reads up to `capacity` bytes of `descriptor` (0 is standard input), waiting for at least
// one. 0 at the end of input and on a read error.
std::size_t platform_read(int descriptor, char* buffer, std::size_t capacity);

// True when a read of `descriptor` will not wait: bytes are pending, or the read will see
// the end of input or an error. Never waits itself.
bool platform_input_pending(int descriptor);

// Forgets what the first input check found out about the input (a pipe or a console).
void platform_input_reset();

// A descriptor that never has anything to read.
int platform_null_input();

// Sends standard output nowhere until platform_restore_output is given what this returned.
int platform_silence_output();
void platform_restore_output(int saved);
