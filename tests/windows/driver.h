// The Windows side of a chess interface, for tests run under Wine: starts a program the
// way a Windows GUI does, with anonymous pipes (CreatePipe, CreateProcess) on its standard
// input and output, writes lines to it, and collects its output and exit status.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct T_child {
    HANDLE process = nullptr;
    HANDLE to_child = nullptr;    // our end of its standard input; null once closed
    HANDLE from_child = nullptr;  // our end of its standard output; null once closed
    std::string output;           // everything read so far, exactly as written
};

// `program` is a file next to the test program; `arguments` follow it on the command line.
bool start_child(T_child& child, const std::string& program, const std::string& arguments = "");

// Writes `line` and a line feed.
void send_line(T_child& child, const std::string& line);
void close_input(T_child& child);
void close_output(T_child& child);

// Reads output until `text` has appeared `count` times in all; false after `timeout_ms`.
bool wait_for_text(T_child& child, const std::string& text, int count, int timeout_ms);

// Reads output for `ms` milliseconds.
void read_for(T_child& child, int ms);

// Reads output until the child ends; its exit status, or -1 when it was still running
// after `timeout_ms` (it is then killed).
int wait_for_exit(T_child& child, int timeout_ms);

// One line of a scripted session and how long to let the child work before the next.
struct T_step {
    std::string line;
    int wait_ms;
};

struct T_run {
    std::string output;
    int exit_status;
};

// Starts `program`, writes the steps in order, closes its input and waits for its end.
T_run run_session(const std::string& program, const std::vector<T_step>& steps, int timeout_ms = 60000);

// The output with each carriage return-line feed pair made a plain line feed.
std::string without_carriage_returns(const std::string& text);

int count_of(const std::string& text, const std::string& part);
