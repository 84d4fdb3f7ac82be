// quillmark.exe as a process: its window appears, and the system close command ends it with exit code 0.
#include "dialog_harness.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>

#ifndef QM_PROGRAM_PATH
#error "QM_PROGRAM_PATH must name the built quillmark.exe"
#endif

namespace {

// The build names the program with a Unix path; Wine sees the Unix root as drive Z:.
std::string programPath() {
    // Only a path starting with '/' gets the drive prefix, and the loop then turns every '/' into
    // '\', so /build/quillmark.exe becomes Z:\build\quillmark.exe; a path that already has a drive
    // letter only has its slashes turned.
    std::string path = QM_PROGRAM_PATH;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Carries the process to look for into the EnumWindows callback and brings the first matching
// window back out; found stays null when nothing matches.
struct ProcessWindowSearch {
    DWORD processId;
    HWND found;
};

// Matches a visible, unowned window of the system dialog class #32770 that belongs to the searched
// process; returning FALSE stops EnumWindows at the first match, and TRUE moves on to the next
// window.
BOOL CALLBACK matchProcessWindow(HWND window, LPARAM param) {
    ProcessWindowSearch* search = reinterpret_cast<ProcessWindowSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && IsWindowVisible(window) && windowClass(window) == "#32770" &&
        GetWindow(window, GW_OWNER) == nullptr) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A started quillmark.exe, killed at the end if it is still running.
class ProgramProcess {
public:
    ProgramProcess() {
        std::string path = programPath();
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // Starts the program with no command line, no inherited handles and default flags; on
        // failure started stays false, so the destructor touches no handle.
        started = CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process) != FALSE;
    }
    ~ProgramProcess() {
        if (!started)
            return;
        // A zero timeout only polls: a process still running after the test is killed with exit
        // code 99 and then waited for up to kWaitMs, so it is gone before the next iteration
        // starts another.
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, kWaitMs);
        }
        // Both handles from CreateProcessA are closed whether or not the process had to be killed.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    // Walks all top-level windows once and returns null while the program has not yet shown its
    // dialog, so callers poll it.
    HWND findWindow() const {
        ProcessWindowSearch search = {process.dwProcessId, nullptr};
        EnumWindows(matchProcessWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    bool started = false;
    PROCESS_INFORMATION process = {};
};

} // namespace

TEST_CASE("quillmark.exe ends with exit code 0 after the system close command") {
    // The plain close command and one with a low bit set are both tried; MainDlg::onSysCommand
    // masks off the low four bits, so each must end the program.
    const WPARAM commands[] = {SC_CLOSE, SC_CLOSE | 2};
    for (WPARAM command : commands) {
        CAPTURE(command);
        // A fresh process for each command, since the first one exits.
        ProgramProcess program;
        CAPTURE(programPath());
        REQUIRE(program.started);
        HWND window = nullptr;
        // Polls until the program's dialog shows up; the lambda keeps the window it found for the
        // checks below.
        REQUIRE(waitUntil([&] { return (window = program.findWindow()) != nullptr; }));
        CHECK(windowText(window).find("Quillmark") != std::string::npos);

        // Posted, not sent, so this call returns at once; the wait below then sees whether the
        // process ended.
        PostMessageA(window, WM_SYSCOMMAND, command, 0);
        REQUIRE(WaitForSingleObject(program.process.hProcess, kWaitMs) == WAIT_OBJECT_0);
        DWORD exitCode = 1234;
        REQUIRE(GetExitCodeProcess(program.process.hProcess, &exitCode));
        CHECK(exitCode == 0);
    }
}
