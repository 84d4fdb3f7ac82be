// MainDlg: initialisation, the system menu, and the key display with its enable rules.
#include "main_dlg.h"

#include "../app/globals.h"
#include "../app/instance.h"
#include "../res/resource.h"
#include "control_text.h"
#include "dlg_about.h"

namespace {

const char* const kAboutItem = "&About ...";

// Key-agreement keys can be shown but neither sign nor verify.
bool isAgreementOnly(int baseId) {
    // These key kinds are Diffie-Hellman, X25519 and X448.
    return baseId == EVP_PKEY_DH || baseId == EVP_PKEY_X25519 || baseId == EVP_PKEY_X448;
}

void show(HWND control, bool visible) {
    ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void selectFirst(HWND list) {
    SendMessageA(list, CB_SETCURSEL, 0, 0);
}

} // namespace

INT_PTR MainDlg::onInitDialog(HWND dlg, WPARAM, LPARAM) {
    HMENU systemMenu = GetSystemMenu(dlg, FALSE);
    // The separator and the About item go at the end of the window's system menu; choosing the
    // item arrives as WM_SYSCOMMAND with IDM_ABOUT, which onSysCommand handles.
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_ABOUT, kAboutItem);

    // One icon serves both the small and the large icon slot.
    HICON icon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_PROGRAM));
    SendMessageA(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));

    // Each control handle is fetched once here, and the other methods shown use these fields.
    clearKeys = GetDlgItem(dlg, IDC_CLEAR_KEYS);
    passphrase = GetDlgItem(dlg, IDC_PASSPHRASE);
    privateName = GetDlgItem(dlg, IDC_PRIVATE_NAME);
    privatePath = GetDlgItem(dlg, IDC_PRIVATE_PATH);
    privateType = GetDlgItem(dlg, IDC_PRIVATE_TYPE);
    privateFingerprint = GetDlgItem(dlg, IDC_PRIVATE_FINGERPRINT);
    keyMismatch = GetDlgItem(dlg, IDC_KEY_MISMATCH);
    publicName = GetDlgItem(dlg, IDC_PUBLIC_NAME);
    publicPath = GetDlgItem(dlg, IDC_PUBLIC_PATH);
    publicType = GetDlgItem(dlg, IDC_PUBLIC_TYPE);
    publicFingerprint = GetDlgItem(dlg, IDC_PUBLIC_FINGERPRINT);
    iconMatch = GetDlgItem(dlg, IDC_ICON_MATCH);
    iconMismatch = GetDlgItem(dlg, IDC_ICON_MISMATCH);
    modeData = GetDlgItem(dlg, IDC_MODE_DATA);
    modeFile = GetDlgItem(dlg, IDC_MODE_FILE);
    removeBlanks = GetDlgItem(dlg, IDC_REMOVE_BLANKS);
    urlEncode = GetDlgItem(dlg, IDC_URL_ENCODE);
    urlDecode = GetDlgItem(dlg, IDC_URL_DECODE);
    message = GetDlgItem(dlg, IDC_MESSAGE);
    signature = GetDlgItem(dlg, IDC_SIGNATURE);
    encodingB64 = GetDlgItem(dlg, IDC_ENCODING_B64);
    encodingHex = GetDlgItem(dlg, IDC_ENCODING_HEX);
    cleanSignature = GetDlgItem(dlg, IDC_CLEAN_SIGNATURE);
    digestList = GetDlgItem(dlg, IDC_DIGEST);
    paddingList = GetDlgItem(dlg, IDC_PADDING);
    sign = GetDlgItem(dlg, IDC_SIGN);
    verify = GetDlgItem(dlg, IDC_VERIFY);

    // Asked as a wide character: the field's own character (a bullet on Windows) has no ANSI form,
    // and it is set back with EM_SETPASSWORDCHAR as a wide character too.
    savedPasswordChar = static_cast<int>(SendMessageW(passphrase, EM_GETPASSWORDCHAR, 0, 0));
    // Both lists start on their first entry, which matches these stored indexes.
    digestIndex = 0;
    paddingIndex = 0;

    // The lists are filled in the order of g_digestNames and g_paddingNames, so a list position is
    // also a position in those arrays.
    for (const char* name : g_digestNames)
        SendMessageA(digestList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    selectFirst(digestList);
    for (const char* name : g_paddingNames)
        SendMessageA(paddingList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    selectFirst(paddingList);

    // Base64 and Data mode are the starting choices, and the globals below are reset to match Data
    // mode with no file chosen.
    SendMessageA(encodingB64, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(modeData, BM_SETCHECK, BST_CHECKED, 0);

    g_fileMode = false;
    g_messageFilePath[0] = 0;
    return TRUE;
}

INT_PTR MainDlg::onSysCommand(HWND dlg, WPARAM command, int, int) {
    // The low four bits of a system command are the system's own: compare without them.
    WPARAM commandOnly = command & 0xFFF0;
    // The close is forced: canClose is not consulted and EndDialog gets IDOK. For example,
    // SC_CLOSE | 2 masks back to SC_CLOSE and lands here.
    if (commandOnly == SC_CLOSE) {
        close(dlg, true);
    } else if (commandOnly == IDM_ABOUT) {
        // The About box lives on the stack and runs modally with the main dialog as owner, so it
        // is gone before this returns.
        DlgAbout about;
        about.runModal(g_hInstance, static_cast<WORD>(IDD_ABOUT), dlg);
    }
    return TRUE;
}

INT_PTR MainDlg::onDestroy(HWND) {
    return TRUE;
}

void MainDlg::setKeyTexts(HWND typeLabel, HWND fingerprintLabel, const PKey& key) {
    // g_workBuff is shared scratch space: it holds the type text first and is then overwritten
    // with the fingerprint, so each text has to reach its label before the next fill.
    describeKeyType(g_workBuff, key.get());
    setWindowTextFrom(typeLabel, g_workBuff);
    key.fingerprint(g_workBuff, EVP_sha1());
    g_workBuff.insertLineBreak(2);
    setWindowTextFrom(fingerprintLabel, g_workBuff);
}

void MainDlg::refreshKeyDisplay() {
    bool havePublic = g_publicKey.isValid();
    bool havePrivate = g_privateKey.isValid();
    int publicKind = g_publicKey.baseId();
    int privateKind = g_privateKey.baseId();

    if (havePublic) {
        setKeyTexts(publicType, publicFingerprint, g_publicKey);
        // The match icons and the mismatch warning change only when both slots hold keys; with one
        // slot empty they keep their previous state.
        if (havePrivate) {
            bool match = g_publicKey.matches(g_privateKey);
            show(iconMatch, match);
            show(iconMismatch, !match);
            show(keyMismatch, !match);
        }
        // Verify needs a public key that can verify, so a key-agreement key disables it.
        EnableWindow(verify, !isAgreementOnly(publicKind));
        // This method only ever enables clearKeys; it never disables it.
        EnableWindow(clearKeys, TRUE);
    } else {
        EnableWindow(verify, FALSE);
    }

    if (havePrivate) {
        setKeyTexts(privateType, privateFingerprint, g_privateKey);
        EnableWindow(sign, !isAgreementOnly(privateKind));
        EnableWindow(clearKeys, TRUE);
    } else {
        EnableWindow(sign, FALSE);
    }

    if (havePublic || havePrivate) {
        // The digest list is active when either key's kind passes isStreamingKind.
        EnableWindow(digestList, isStreamingKind(publicKind) || isStreamingKind(privateKind));
        bool rsa = publicKind == EVP_PKEY_RSA || privateKind == EVP_PKEY_RSA;
        // Padding applies only to RSA: for any other pair the list goes back to its first entry
        // before it is greyed out, so an earlier RSA choice is not kept.
        if (!rsa)
            selectFirst(paddingList);
        EnableWindow(paddingList, rsa);
    } else {
        // With both slots empty, both lists go back to their first entry and are disabled.
        selectFirst(digestList);
        EnableWindow(digestList, FALSE);
        selectFirst(paddingList);
        EnableWindow(paddingList, FALSE);
    }
}
