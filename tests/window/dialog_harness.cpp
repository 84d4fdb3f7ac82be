// Window test harness: the dialog thread, its hooks, and the helpers that wait for and read windows.
#include "dialog_harness.h"

#include "app/instance.h"

#include <commctrl.h>

namespace {

// A thread message (no window) that carries a Task to the dialog thread's GETMESSAGE hook.
const UINT kRunTaskMessage = WM_APP + 0x3A5;

enum TaskState : LONG { kTaskPending = 0, kTaskTaken = 1, kTaskAbandoned = 2 };

struct Task {
    std::function<void()> work;
    HANDLE done;
    volatile LONG state;
};

thread_local DialogThread* t_dialogThread = nullptr;

// A message box is a #32770 window with its text in a static 0xFFFF and at least one of the
// standard buttons; the program's own dialogs have no control with those ids.
int messageBoxButton(HWND window) {
    if (windowClass(window) != "#32770" || GetDlgItem(window, 0xFFFF) == nullptr)
        return 0;
    for (int button = IDOK; button <= IDCONTINUE; ++button)
        if (GetDlgItem(window, button) != nullptr)
            return button;
    return 0;
}

BOOL CALLBACK matchIconStatic(HWND window, LPARAM param) {
    if (windowClass(window) == "Static" && (GetWindowLongPtrA(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HICON*>(param) = reinterpret_cast<HICON>(SendMessageA(window, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

// The icon of a message box: the one its icon static shows (the system's shared icon), or null.
HICON messageBoxIcon(HWND box) {
    HICON icon = nullptr;
    EnumChildWindows(box, matchIconStatic, reinterpret_cast<LPARAM>(&icon));
    return icon;
}

struct DialogSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM param) {
    DialogSearch* search = reinterpret_cast<DialogSearch*>(param);
    if (windowClass(window) == "#32770" && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == search->owner &&
        messageBoxButton(window) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK endDialogWindow(HWND window, LPARAM) {
    if (windowClass(window) == "#32770")
        EndDialog(window, -2);
    return TRUE;
}

void initCommonControlsOnce() {
    static bool done = false;
    if (!done) {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        done = true;
    }
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    ULONGLONG start = GetTickCount64();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount64() - start > timeoutMs)
            return false;
        Sleep(5);
    }
}

LRESULT sendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kWaitMs, &result))
        return 0;
    return static_cast<LRESULT>(result);
}

std::string windowText(HWND window) {
    LRESULT length = sendWithin(window, WM_GETTEXTLENGTH);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT copied = sendWithin(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

std::string windowClass(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

void postKey(HWND target, UINT virtualKey) {
    LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16);
    LPARAM up = down | (1L << 30) | (1UL << 31);
    PostMessageA(target, WM_KEYDOWN, virtualKey, down);
    PostMessageA(target, WM_KEYUP, virtualKey, up);
}

HWND findThreadDialog(DWORD threadId, HWND owner) {
    DialogSearch search = {owner, nullptr};
    EnumThreadWindows(threadId, matchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

DialogThread::DialogThread(DlgBase& dialog, WORD templateId) : dialog(dialog), templateId(templateId) {
    InitializeCriticalSection(&lock);
    initCommonControlsOnce();
    // As WinMain does first thing: the dialogs, icons and version block are this program's own.
    g_hInstance = GetModuleHandleA(nullptr);
    thread = CreateThread(nullptr, 0, threadMain, this, 0, &id);
    if (thread == nullptr)
        return;
    waitUntil([this] {
        dialogWindow = findThreadDialog(id, nullptr);
        return dialogWindow != nullptr || !running();
    });
}

DialogThread::~DialogThread() {
    if (thread != nullptr) {
        if (running()) {
            // End every dialog of the thread, innermost first as the nested loops return.
            run([this] { EnumThreadWindows(id, endDialogWindow, 0); });
            if (!waitForEnd()) {
                TerminateThread(thread, 1);
                WaitForSingleObject(thread, kWaitMs);
            }
        }
        CloseHandle(thread);
    }
    DeleteCriticalSection(&lock);
}

DWORD WINAPI DialogThread::threadMain(void* param) {
    DialogThread* self = static_cast<DialogThread*>(param);
    t_dialogThread = self;
    HHOOK cbt = SetWindowsHookExA(WH_CBT, cbtHook, nullptr, GetCurrentThreadId());
    HHOOK getMessage = SetWindowsHookExA(WH_GETMESSAGE, getMessageHook, nullptr, GetCurrentThreadId());
    self->modalResult = self->dialog.runModal(GetModuleHandleA(nullptr), self->templateId, nullptr);
    if (getMessage != nullptr)
        UnhookWindowsHookEx(getMessage);
    if (cbt != nullptr)
        UnhookWindowsHookEx(cbt);
    t_dialogThread = nullptr;
    return 0;
}

LRESULT CALLBACK DialogThread::cbtHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && t_dialogThread != nullptr)
        t_dialogThread->answerIfMessageBox(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs a task when the modal loop takes its message from the queue; the message itself becomes
// WM_NULL so that nothing else sees it.
LRESULT CALLBACK DialogThread::getMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->hwnd == nullptr && msg->message == kRunTaskMessage) {
        Task* task = reinterpret_cast<Task*>(msg->lParam);
        msg->message = WM_NULL;
        if (InterlockedCompareExchange(&task->state, kTaskTaken, kTaskPending) == kTaskPending) {
            task->work();
            SetEvent(task->done);
        } else {
            // The test thread gave up waiting and left the task to be freed here.
            CloseHandle(task->done);
            delete task;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogThread::answerIfMessageBox(HWND window) {
    int button = messageBoxButton(window);
    if (button == 0)
        return;
    MessageBoxSeen seen = {windowText(window), windowText(GetDlgItem(window, 0xFFFF)), GetWindow(window, GW_OWNER),
                           messageBoxIcon(window)};
    EnterCriticalSection(&lock);
    boxes.push_back(seen);
    LeaveCriticalSection(&lock);
    PostMessageA(window, WM_COMMAND, button, 0);
}

bool DialogThread::run(const std::function<void()>& work) {
    if (thread == nullptr || !running())
        return false;
    Task* task = new Task{work, CreateEventA(nullptr, TRUE, FALSE, nullptr), kTaskPending};
    if (!PostThreadMessageA(id, kRunTaskMessage, 0, reinterpret_cast<LPARAM>(task))) {
        CloseHandle(task->done);
        delete task;
        return false;
    }
    HANDLE handles[2] = {task->done, thread};
    WaitForMultipleObjects(2, handles, FALSE, kWaitMs);
    if (InterlockedCompareExchange(&task->state, kTaskAbandoned, kTaskPending) == kTaskPending)
        return false; // never taken: the hook frees it if it ever comes, else it is lost with the thread
    // Taken: it runs to its end on the dialog thread (it only reads and sets controls).
    WaitForSingleObject(task->done, INFINITE);
    CloseHandle(task->done);
    delete task;
    return true;
}

bool DialogThread::waitForEnd(DWORD timeoutMs) {
    return thread != nullptr && WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
}

bool DialogThread::running() const {
    return thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
}

HWND DialogThread::focus() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(id, &info))
        return nullptr;
    return info.hwndFocus;
}

std::string DialogThread::messageBoxReport() {
    std::string report;
    for (const MessageBoxSeen& box : messageBoxes())
        report += box.caption + ": " + box.text + "\n";
    return report;
}

std::vector<MessageBoxSeen> DialogThread::messageBoxes() {
    EnterCriticalSection(&lock);
    std::vector<MessageBoxSeen> copy = boxes;
    LeaveCriticalSection(&lock);
    return copy;
}
