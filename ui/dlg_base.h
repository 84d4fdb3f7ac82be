// DlgBase: modal dialogs from templates, one static dialog procedure routing to virtual handlers.
#pragma once

#include <windows.h>
#include <shellapi.h>

class DlgBase {
public:
    virtual INT_PTR handleMessage(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~DlgBase() {}

    virtual INT_PTR onInitDialog(HWND dlg, WPARAM focusControl, LPARAM initParam);
    virtual INT_PTR onNotify(HWND dlg, WPARAM controlId, LPARAM header);
    virtual INT_PTR onShowWindow(HWND dlg, WPARAM show, LPARAM status);
    virtual INT_PTR onMouseMove(HWND dlg, int x, int y, WPARAM keys);
    virtual INT_PTR onLButtonUp(HWND dlg, int x, int y, WPARAM keys);
    virtual INT_PTR onHScroll(HWND dlg, LPARAM scrollBar, unsigned code, int position);
    virtual INT_PTR onDropFiles(HWND dlg, HDROP drop);
    virtual INT_PTR onCtlColor(HWND dlg, WPARAM dc, LPARAM control, int kind);
    virtual void onDrawItem(HWND dlg, LPARAM drawItem);
    virtual INT_PTR onCommand(HWND dlg, unsigned id, HWND control, unsigned code);
    virtual INT_PTR onSysCommand(HWND dlg, WPARAM command, int x, int y);
    virtual INT_PTR onTimer(HWND dlg, WPARAM timerId);
    virtual INT_PTR onDestroy(HWND dlg);
    virtual INT_PTR onAppMessage(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);

    virtual INT_PTR runModal(HINSTANCE instance, const char* templateName, HWND parent);
    virtual INT_PTR runModal(HINSTANCE instance, WORD templateId, HWND parent);
    virtual INT_PTR close(HWND dlg, bool force);
    virtual bool canClose(HWND dlg);
};

// The dialog procedure of every dialog of the program: binds the object at WM_INITDIALOG
// and hands every later message to it.
INT_PTR CALLBACK dialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
