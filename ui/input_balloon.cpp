// The input-error balloon: a tracking tooltip and two thread hooks that remove it.
#include "input_balloon.h"

#include "../app/globals.h"

#include <commctrl.h>

// A single tip window and the two hooks live here, so either hook callback can tear the balloon
// down.
HWND g_balloonTip;
HHOOK g_balloonKeyboardHook;
HHOOK g_balloonMouseHook;

namespace {

// Not const, because TOOLINFOA::lpszText is a non-const char pointer.
char kBalloonText[] = "Please, enter a correct value for this information.";
const char kBalloonTitle[] = "Unexpected data";
const UINT kPopDelayMs = 1;

// Keys that only remove the balloon: they reach no window.
bool isSwallowedKey(WPARAM key) {
    switch (key) {
    case VK_ESCAPE: case VK_RETURN: case VK_TAB: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        return true;
    default:
        return key >= VK_F1 && key <= VK_F24;
    }
}

bool isModifierKey(WPARAM key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU;
}

bool dismissesBalloon(WPARAM mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

} // namespace

// Each handle is cleared after it is released, so a second call does nothing; IsWindow skips a
// null or already destroyed tip.
void dismissInputBalloon() {
    if (g_balloonKeyboardHook != nullptr) {
        UnhookWindowsHookEx(g_balloonKeyboardHook);
        g_balloonKeyboardHook = nullptr;
    }
    if (g_balloonMouseHook != nullptr) {
        UnhookWindowsHookEx(g_balloonMouseHook);
        g_balloonMouseHook = nullptr;
    }
    if (IsWindow(g_balloonTip)) {
        SendMessageA(g_balloonTip, TTM_POP, 0, 0);
        DestroyWindow(g_balloonTip);
    }
    g_balloonTip = nullptr;
}

void showInputBalloon(HWND control) {
    // Any earlier balloon is removed first, so a new call replaces it rather than adding a second
    // tip or more hooks.
    dismissInputBalloon();
    if (control == nullptr || !IsWindow(control))
        return;

    // The tip is owned by the control's parent and registered with that parent as the tool's
    // window; without a parent no tip is made, and only the focus moves.
    HWND parent = GetParent(control);
    if (IsWindow(parent)) {
        DWORD style = WS_POPUP | WS_VISIBLE | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_NOANIMATE | TTS_NOFADE;
        if (g_balloonStyle)
            style |= TTS_BALLOON;
        g_balloonTip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, nullptr, nullptr);
    }
    if (g_balloonTip != nullptr) {
        // The hooks are thread hooks (no module, this thread's id), so they see only this thread's
        // input; each is installed only when not already set.
        DWORD thread = GetCurrentThreadId();
        if (g_balloonKeyboardHook == nullptr)
            g_balloonKeyboardHook = SetWindowsHookExA(WH_KEYBOARD, balloonKeyboardProc, nullptr, thread);
        if (g_balloonMouseHook == nullptr)
            g_balloonMouseHook = SetWindowsHookExA(WH_MOUSE, balloonMouseProc, nullptr, thread);

        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId the control's handle, which ties the tool to the control itself.
        tool.uFlags = TTF_IDISHWND | TTF_CENTERTIP;
        tool.hwnd = parent;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = kBalloonText;

        if (IsWindow(g_balloonTip)) {
            SendMessageA(g_balloonTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kPopDelayMs, 0));
            SendMessageA(g_balloonTip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(kPopDelayMs, 0));
            SendMessageA(g_balloonTip, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(kPopDelayMs, 0));
            SendMessageA(g_balloonTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
            SendMessageA(g_balloonTip, TTM_SETTITLEA, TTI_WARNING, reinterpret_cast<LPARAM>(kBalloonTitle));
            // Tracking mode shows the tip at once, without waiting for the pointer to hover over
            // the control.
            SendMessageA(g_balloonTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
        }
    }
    // Focus goes to the control even when no tip could be made.
    SetFocus(control);
}

LRESULT CALLBACK balloonKeyboardProc(int code, WPARAM virtualKey, LPARAM keyFlags) {
    // Bit 31 of the key flags is set for a release; releases pass through untouched, so only
    // presses dismiss the balloon.
    bool released = (static_cast<unsigned long>(keyFlags) & 0x80000000UL) != 0;
    // Negative codes must go straight to the next hook; Shift, Ctrl and Alt on their own do not
    // dismiss, so a shortcut can still be started.
    if (code < 0 || released || isModifierKey(virtualKey))
        return CallNextHookEx(nullptr, code, virtualKey, keyFlags);
    if (isSwallowedKey(virtualKey)) {
        dismissInputBalloon();
        // Returning nonzero discards the key, so for example Escape or Enter only removes the
        // balloon and does not also act on the dialog.
        return 1;
    }
    // Other keys are passed on first and the balloon is removed afterwards, so typing a character
    // both enters it and clears the tip.
    LRESULT result = CallNextHookEx(nullptr, code, virtualKey, keyFlags);
    dismissInputBalloon();
    return result;
}

LRESULT CALLBACK balloonMouseProc(int code, WPARAM mouseMessage, LPARAM mouseInfo) {
    // Only button presses and the wheel dismiss, while plain moves leave the tip up; every mouse
    // message is still passed on.
    if (code >= 0 && dismissesBalloon(mouseMessage))
        dismissInputBalloon();
    return CallNextHookEx(nullptr, code, mouseMessage, mouseInfo);
}
