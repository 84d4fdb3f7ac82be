// MainDlg::onDropFiles: a drop on the message or signature field fills that field; anywhere else
// the files are offered to the key loader.
#include "main_dlg.h"

#include "../app/globals.h"
#include "../shared/load_file.h"

#include <cstring>

namespace {

const unsigned kMostFilesPerDrop = 2;
const int kSignatureMinimumRead = 256;

bool isGroupBox(HWND window) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    return lstrcmpiA(className, "Button") == 0 &&
           (GetWindowLongPtrA(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The visible control, other than a group box, under a point of the dialog's client area.
HWND controlBeneathGroupBox(HWND dlg, POINT point) {
    for (HWND child = GetWindow(dlg, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || isGroupBox(child))
            continue;
        RECT area;
        GetWindowRect(child, &area);
        MapWindowPoints(HWND_DESKTOP, dlg, reinterpret_cast<POINT*>(&area), 2);
        if (PtInRect(&area, point))
            return child;
    }
    return nullptr;
}

} // namespace

INT_PTR MainDlg::onDropFiles(HWND dlg, HDROP drop) {
    unsigned count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > kMostFilesPerDrop) {
        MessageBoxA(dlg, "Please do not drop more than 2 files !", "Drag and drop error", MB_ICONERROR | MB_OK);
        DragFinish(drop);
        return TRUE;
    }

    POINT point = {};
    DragQueryPoint(drop, &point);
    HWND target = RealChildWindowFromPoint(dlg, point);
    // Some platforms do not look through a group box to the control inside it.
    if (target != nullptr && isGroupBox(target)) {
        HWND beneath = controlBeneathGroupBox(dlg, point);
        if (beneath != nullptr)
            target = beneath;
    }

    if (target != nullptr && (target == message || target == signature)) {
        char path[kPathCapacity] = {};
        DragQueryFileA(drop, 0, path, sizeof path);
        if (target == message) {
            std::memcpy(g_messageFilePath, path, sizeof path);
            if (g_fileMode)
                g_workBuff.assign(path, lstrlenA(path));
            else
                loadFileIntoBuff(path, g_workBuff, -1);
        } else {
            loadFileIntoBuff(path, g_workBuff, kSignatureMinimumRead);
        }
        SetWindowTextA(target, g_workBuff.getLength() > 0 ? g_workBuff.getText() : "");
    } else if (loadKeyFiles(drop, count)) {
        refreshKeyDisplay();
    }

    DragFinish(drop);
    return TRUE;
}
