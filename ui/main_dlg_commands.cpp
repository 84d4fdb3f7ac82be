// MainDlg::onCommand: the buttons and radio buttons of the main window.
#include "main_dlg.h"

#include "../app/globals.h"
#include "../res/resource.h"
#include "../shared/load_file.h"
#include "../shared/message_transforms.h"
#include "control_text.h"

#include <initializer_list>

namespace {

void clearLabels(std::initializer_list<HWND> labels) {
    for (HWND label : labels)
        SetWindowTextA(label, "");
}

} // namespace

// Dispatches on the control id and returns TRUE for each id it handles; any other id falls to the
// default branch, which returns 0 so the dialog's default handling applies.
INT_PTR MainDlg::onCommand(HWND, unsigned id, HWND control, unsigned) {
    switch (id) {
    case IDC_CLEAR_KEYS:
        // Both key slots are released together, so the controls that depend on either key are
        // reset below: the two label groups are cleared, the match icons are hidden and the sign
        // and verify buttons are disabled.
        g_publicKey.release();
        g_privateKey.release();
        EnableWindow(clearKeys, FALSE);
        clearLabels({publicName, publicPath, publicType, publicFingerprint});
        ShowWindow(iconMatch, SW_HIDE);
        ShowWindow(iconMismatch, SW_HIDE);
        ShowWindow(keyMismatch, SW_HIDE);
        EnableWindow(verify, FALSE);
        clearLabels({privateName, privatePath, privateType, privateFingerprint});
        EnableWindow(sign, FALSE);
        // Each list goes back to its first entry and is disabled; readSelections then reads -1 for
        // a disabled list.
        SendMessageA(digestList, CB_SETCURSEL, 0, 0);
        EnableWindow(digestList, FALSE);
        SendMessageA(paddingList, CB_SETCURSEL, 0, 0);
        EnableWindow(paddingList, FALSE);
        return TRUE;

    case IDC_SHOW_PASSPHRASE: {
        // A checked box sets the password character to 0, which shows the typed text; unchecking
        // it restores savedPasswordChar. InvalidateRect repaints the field so the change shows at
        // once.
        WPARAM passwordChar = isChecked(control) ? 0 : static_cast<WPARAM>(savedPasswordChar);
        SendMessageW(passphrase, EM_SETPASSWORDCHAR, passwordChar, 0);
        InvalidateRect(passphrase, nullptr, FALSE);
        return TRUE;
    }

    case IDC_MODE_DATA:
        // In file mode the field only shows the path, so switching back loads that file's contents
        // into the field from g_messageFilePath.
        if (g_fileMode) {
            loadFileIntoBuff(g_messageFilePath, g_workBuff, -1);
            setWindowTextFrom(message, g_workBuff);
        }
        SendMessageA(message, EM_SETREADONLY, FALSE, 0);
        g_fileMode = false;
        EnableWindow(removeBlanks, TRUE);
        EnableWindow(urlEncode, TRUE);
        EnableWindow(urlDecode, TRUE);
        return TRUE;

    case IDC_MODE_FILE:
        // In file mode the field is read-only and shows the remembered path, and the three text
        // transforms are disabled because they only apply to the field's own text.
        SendMessageA(message, EM_SETREADONLY, TRUE, 0);
        SetWindowTextA(message, g_messageFilePath);
        g_fileMode = true;
        EnableWindow(removeBlanks, FALSE);
        EnableWindow(urlEncode, FALSE);
        EnableWindow(urlDecode, FALSE);
        return TRUE;

    case IDC_REMOVE_BLANKS:
    case IDC_URL_ENCODE:
    case IDC_URL_DECODE:
        // All three transforms read the field into g_workBuff, change it there and write it back.
        getWindowTextInto(message, g_workBuff);
        if (id == IDC_REMOVE_BLANKS)
            messageRemoveBlanks(g_workBuff);
        else if (id == IDC_URL_ENCODE)
            messageUrlEncode(g_workBuff);
        else
            messageUrlDecode(g_workBuff);
        setWindowTextFrom(message, g_workBuff);
        return TRUE;

    case IDC_CLEAR_MESSAGE: {
        AutoBuff empty;
        setWindowTextFrom(message, empty);
        return TRUE;
    }

    case IDC_SIGN:
        // Reading the current list selections first makes chosenDigest and chosenPadding reflect
        // the combos at click time; the Data radio button decides between the text and file paths.
        readSelections();
        if (isChecked(modeData))
            signData();
        else
            signFile();
        return TRUE;

    case IDC_VERIFY:
        readSelections();
        if (isChecked(modeData))
            verifyData();
        else
            verifyFile();
        return TRUE;

    case IDC_CLEAN_SIGNATURE:
        getWindowTextInto(signature, g_workBuff);
        // Strips the signature field down to the characters of the selected encoding, without
        // decoding them.
        if (isChecked(encodingB64))
            g_workBuff.keepBase64Chars();
        else
            g_workBuff.keepHexDigits();
        setWindowTextFrom(signature, g_workBuff);
        return TRUE;

    default:
        return 0;
    }
}
