// WaitCursor: the hourglass while a long operation runs, and the cursor from before it afterwards.
#pragma once

#include <windows.h>

class WaitCursor {
public:
    WaitCursor() : previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    void restore() { SetCursor(previous); }

private:
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    HCURSOR previous;
};
