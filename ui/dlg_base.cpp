// DlgBase: the dialog procedure, the message dispatch and the base handlers.
#include "dlg_base.h"

INT_PTR CALLBACK dialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgBase* object;
    if (message == WM_INITDIALOG) {
        // The object pointer arrives as the init parameter that runModal gives to DialogBoxParamA.
        object = reinterpret_cast<DlgBase*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
    } else {
        object = reinterpret_cast<DlgBase*>(GetWindowLongPtrA(dlg, DWLP_USER));
    }
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no stored object and
    // return FALSE, which leaves them to the default dialog handling.
    if (object == nullptr)
        return FALSE;
    return object->handleMessage(dlg, message, wParam, lParam);
}

// Most handlers' results are dropped and 0 is returned; only WM_NOTIFY, WM_INITDIALOG and
// WM_CTLCOLORSTATIC hand the handler's value back to the dialog manager.
INT_PTR DlgBase::handleMessage(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        onDestroy(dlg);
        return 0;
    case WM_SHOWWINDOW:
        onShowWindow(dlg, wParam, lParam);
        return 0;
    case WM_DRAWITEM:
        onDrawItem(dlg, lParam);
        return 0;
    case WM_NOTIFY:
        return onNotify(dlg, wParam, lParam);
    case WM_INITDIALOG:
        return onInitDialog(dlg, wParam, lParam);
    case WM_COMMAND:
        // WM_COMMAND packs the control id in the low word of wParam and the notification code in
        // the high word.
        onCommand(dlg, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The coordinates are cast to short, so positions left of or above the origin stay
        // negative.
        onSysCommand(dlg, wParam, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_TIMER:
        onTimer(dlg, wParam);
        return 0;
    case WM_HSCROLL:
        onHScroll(dlg, lParam, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_CTLCOLORSTATIC:
        return onCtlColor(dlg, wParam, lParam, CTLCOLOR_STATIC);
    case WM_MOUSEMOVE:
        onMouseMove(dlg, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
        return 0;
    case WM_LBUTTONUP:
        onLButtonUp(dlg, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
        return 0;
    case WM_DROPFILES:
        onDropFiles(dlg, reinterpret_cast<HDROP>(wParam));
        return 0;
    default:
        // Only the application range WM_APP through 0xBFFF reaches onAppMessage; every other
        // message is ignored with 0.
        if (message >= WM_APP && message <= 0xBFFF)
            onAppMessage(dlg, message, wParam, lParam);
        return 0;
    }
}

// The base handlers do nothing; onInitDialog returns TRUE so the dialog manager sets the default
// focus.
INT_PTR DlgBase::onInitDialog(HWND, WPARAM, LPARAM) { return TRUE; }
INT_PTR DlgBase::onNotify(HWND, WPARAM, LPARAM) { return 0; }
INT_PTR DlgBase::onShowWindow(HWND, WPARAM, LPARAM) { return 0; }
INT_PTR DlgBase::onMouseMove(HWND, int, int, WPARAM) { return 0; }
INT_PTR DlgBase::onLButtonUp(HWND, int, int, WPARAM) { return 0; }
INT_PTR DlgBase::onHScroll(HWND, LPARAM, unsigned, int) { return 0; }
INT_PTR DlgBase::onDropFiles(HWND, HDROP) { return 0; }
INT_PTR DlgBase::onCtlColor(HWND, WPARAM, LPARAM, int) { return 0; }
void DlgBase::onDrawItem(HWND, LPARAM) {}
INT_PTR DlgBase::onCommand(HWND, unsigned, HWND, unsigned) { return 0; }
INT_PTR DlgBase::onSysCommand(HWND, WPARAM, int, int) { return 0; }
INT_PTR DlgBase::onTimer(HWND, WPARAM) { return 0; }
INT_PTR DlgBase::onDestroy(HWND) { return 0; }
INT_PTR DlgBase::onAppMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }

INT_PTR DlgBase::runModal(HINSTANCE instance, const char* templateName, HWND parent) {
    // Blocks until the dialog calls EndDialog and returns the value given there; this object must
    // outlive the call, since the dialog procedure reaches it through DWLP_USER.
    return DialogBoxParamA(instance, templateName, parent, dialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR DlgBase::runModal(HINSTANCE instance, WORD templateId, HWND parent) {
    // MAKEINTRESOURCEA wraps the numeric id as a resource-name pointer, so both overloads take the
    // same path.
    return runModal(instance, MAKEINTRESOURCEA(templateId), parent);
}

// A forced close ends with IDOK; otherwise canClose decides, a permitted close ends with 0, and a
// refused one leaves the dialog open; TRUE either way.
INT_PTR DlgBase::close(HWND dlg, bool force) {
    if (force)
        EndDialog(dlg, IDOK);
    else if (canClose(dlg))
        EndDialog(dlg, 0);
    return TRUE;
}

// By default nothing blocks closing.
bool DlgBase::canClose(HWND) { return true; }
