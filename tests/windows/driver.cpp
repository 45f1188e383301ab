/*
 * Runs a program from the test program's own folder with its standard input and output on pipes,
 * and gathers what it prints. start_child fills a T_child, the waiting functions poll its pipe and
 * append to its output, and wait_for_exit collects the rest and closes the handles. run_session
 * strings these together for a list of lines with pauses. The pipe is read during every wait,
 * since a child that fills it would block.
 */
#include "driver.h"

namespace {

std::string directory_of_this_program() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, length);
    // The last separator is kept, so a file name can be appended directly. Without a separator,
    // npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_of("\\/") + 1);
}

void close_handle(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    // Null marks a closed handle: a second call does nothing, and the reading and sending
    // functions test for it.
    handle = nullptr;
}

// Children that a failed test leaves running end with the test program.
HANDLE job_of_children() {
    // The handle stays open for the life of the test program. When the system closes it at the
    // end, even after a crash, the limit set below ends the children still in the job.
    static HANDLE job = nullptr;
    if (!job) {
        job = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return job;
}

// Whatever output is waiting, without blocking.
void read_waiting(T_child& child) {
    DWORD waiting = 0;
    // The peek comes first because ReadFile on an empty pipe would block. With 10000 bytes
    // waiting, the reads ask for 4096, 4096 and 1808.
    while (child.from_child && PeekNamedPipe(child.from_child, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(child.from_child, chunk, waiting < sizeof chunk ? waiting : sizeof chunk, &got, nullptr)) return;
        child.output.append(chunk, got);
    }
}

}  // namespace

bool start_child(T_child& child, const std::string& program, const std::string& arguments) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, child_output = nullptr;
    if (!CreatePipe(&child_input, &child.to_child, &inherited, 0)) return false;
    if (!CreatePipe(&child.from_child, &child_output, &inherited, 0)) return false;
    // Only the child's own ends are inherited, or its input would never see an end.
    SetHandleInformation(child.to_child, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(child.from_child, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // The quotes keep a folder name with blanks from being split.
    std::string command = "\"";
    command.append(directory_of_this_program()).append(program).append("\"");
    if (!arguments.empty()) command.append(" ").append(arguments);
    PROCESS_INFORMATION started{};
    // The child starts suspended so that it is in the job before it runs any code of its own.
    const bool ok = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                                   &startup, &started);
    CloseHandle(child_input);
    // While this process held a write end of the output pipe, the final read in wait_for_exit
    // would never see it end.
    CloseHandle(child_output);
    if (!ok) return false;
    AssignProcessToJobObject(job_of_children(), started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    child.process = started.hProcess;
    return true;
}

void send_line(T_child& child, const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    if (child.to_child) WriteFile(child.to_child, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void close_input(T_child& child) { close_handle(child.to_child); }

void close_output(T_child& child) { close_handle(child.from_child); }

bool wait_for_text(T_child& child, const std::string& text, int count, int timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        read_waiting(child);
        // Counts over the whole output since the start, not just new text: to wait for a second
        // identical answer, pass 2. The check follows a read, so text that arrived by the deadline
        // is still found.
        if (count_of(child.output, text) >= count) return true;
        if (GetTickCount64() > deadline) return false;
        Sleep(5);
    }
}

void read_for(T_child& child, int ms) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    // The body runs at least once, so a wait of 0 ms still collects what is there.
    do {
        read_waiting(child);
        Sleep(5);
    } while (GetTickCount64() < deadline);
}

int wait_for_exit(T_child& child, int timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    int status = -1;
    for (;;) {
        read_waiting(child);
        if (WaitForSingleObject(child.process, 5) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(child.process, &code);
            status = static_cast<int>(code);
            break;
        }
        if (GetTickCount64() > deadline) {
            // 99 is only the code given to the killed process; the caller gets -1, which status
            // still holds.
            TerminateProcess(child.process, 99);
            WaitForSingleObject(child.process, INFINITE);
            break;
        }
    }
    // The child is gone: what is left in the pipe ends in a failed read.
    char chunk[4096];
    DWORD got = 0;
    while (child.from_child && ReadFile(child.from_child, chunk, sizeof chunk, &got, nullptr) && got > 0)
        child.output.append(chunk, got);
    close_handle(child.to_child);
    close_handle(child.from_child);
    close_handle(child.process);
    return status;
}

T_run run_session(const std::string& program, const std::vector<T_step>& steps, int timeout_ms) {
    T_child child;
    // -2 tells a child that did not start from one that was killed on timeout, which gives -1.
    if (!start_child(child, program)) return {"", -2};
    for (const T_step& step : steps) {
        send_line(child, step.line);
        read_for(child, step.wait_ms);
    }
    // Closing the pipe is how the child learns that no more lines will come; one that reads to the
    // end of its input can then finish.
    close_input(child);
    const int status = wait_for_exit(child, timeout_ms);
    return {child.output, status};
}

std::string without_carriage_returns(const std::string& text) {
    std::string plain;
    // Only a carriage return directly before a line feed is dropped: "a\r\nb\rc" becomes
    // "a\nb\rc".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    return plain;
}

int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    // Matches do not overlap, so "aaa" holds "aa" once. `part` must not be empty, because the
    // search advances by its length.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}
