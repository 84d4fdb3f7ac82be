// Window test harness: a dialog run modally on a thread of its own, driven and watched from the test thread.
#pragma once

#include "ui/dlg_base.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The longest a test waits for the dialog thread or another process to do something.
const DWORD kWaitMs = 10000;

// Polls `condition` every few milliseconds until it holds (true) or `timeoutMs` has passed (false).
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWaitMs);

// Text and class of a window of this process; another thread's window answers through its message loop.
std::string windowText(HWND window);
std::string windowClass(HWND window);
// SendMessage with a time limit, so that a hung dialog thread fails the test instead of blocking it.
LRESULT sendWithin(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// A key press as the message loop sees it: WM_KEYDOWN and WM_KEYUP posted to `target`.
void postKey(HWND target, UINT virtualKey);

// The top-level, visible dialog window (#32770) of thread `threadId` whose owner is `owner`, or null.
HWND findThreadDialog(DWORD threadId, HWND owner);

// A message box that appeared on the dialog thread and was answered there.
struct MessageBoxSeen {
    std::string caption;
    std::string text;
    HWND owner = nullptr; // the window that owned the box (null for an ownerless box)
    HICON icon = nullptr; // the icon it showed (compare with LoadIcon(nullptr, IDI_ERROR) and the like)
};

// Runs `dialog` modally from a template of this program on a new thread, as WinMain runs the main
// dialog (no parent). A WH_CBT hook on that thread answers every message box and records it; a
// WH_GETMESSAGE hook runs tasks handed over with `run`. The destructor ends whatever is still open.
class DialogThread {
public:
    DialogThread(DlgBase& dialog, WORD templateId);
    ~DialogThread();

    // The dialog's window once it is shown; null when it never appeared.
    HWND window() const { return dialogWindow; }
    DWORD threadId() const { return id; }

    // Runs `task` on the dialog thread, between two of its messages, and waits for it. False when
    // the dialog ended first or the thread did not get to it in time.
    bool run(const std::function<void()>& task);
    // Waits for the modal run to return; true when it did.
    bool waitForEnd(DWORD timeoutMs = kWaitMs);
    bool running() const;
    // What runModal returned (valid after waitForEnd).
    INT_PTR result() const { return modalResult; }

    // The window that has the keyboard focus on the dialog thread.
    HWND focus() const;
    std::vector<MessageBoxSeen> messageBoxes();
    // The message boxes seen so far as one text ("caption: text" each), empty when there was none.
    std::string messageBoxReport();

private:
    DialogThread(const DialogThread&) = delete;
    DialogThread& operator=(const DialogThread&) = delete;

    static DWORD WINAPI threadMain(void* self);
    static LRESULT CALLBACK cbtHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK getMessageHook(int code, WPARAM wParam, LPARAM lParam);
    void answerIfMessageBox(HWND window);

    DlgBase& dialog;
    WORD templateId;
    HANDLE thread = nullptr;
    DWORD id = 0;
    HWND dialogWindow = nullptr;
    INT_PTR modalResult = -1;
    CRITICAL_SECTION lock;
    std::vector<MessageBoxSeen> boxes;
};
