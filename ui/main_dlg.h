// MainDlg: the program's one window, with its key slots, message and signature fields and commands.
#pragma once

#include "../shared/file_stream.h"
#include "dlg_base.h"

#include <openssl/evp.h>

class MainDlg : public DlgBase {
public:
    ~MainDlg() override {}

    INT_PTR onInitDialog(HWND dlg, WPARAM focusControl, LPARAM initParam) override;
    INT_PTR onSysCommand(HWND dlg, WPARAM command, int x, int y) override;
    INT_PTR onDestroy(HWND dlg) override;
    INT_PTR onDropFiles(HWND dlg, HDROP drop) override;

    // Brings the key texts, the match icons and the enabled commands into line with the key slots.
    void refreshKeyDisplay();

    // Offers the first `count` files of a drop to the key readers and fills the key slots and their
    // name and folder labels; true when at least one key was put into a slot.
    bool loadKeyFiles(HDROP drop, unsigned count);

    INT_PTR onCommand(HWND dlg, unsigned id, HWND control, unsigned code) override;

    // Sign and verify: Data mode works on the message field's text, File mode on the file it names.
    void readSelections();
    void readSignatureField(class AutoBuff& out);
    void signData();
    void verifyData();
    void signFile();
    void verifyFile();

private:
    void readPassphrase();
    bool isChecked(HWND button) const;
    void showSignature(const class AutoBuff& rawSignature);
    // The signature's bytes and, in g_workBuff, the message field's text; false, with the balloon
    // on the field at fault, when either is empty or the signature does not decode.
    bool readVerifyInputs(class AutoBuff& rawSignature);
    const EVP_MD* chosenDigest() const;
    int chosenPadding() const;
    // File mode: opens the path in g_workBuff and makes the chunk area; false (with the message
    // shown) when either fails.
    bool openFileForStreaming(HANDLE& file);
    // Resets the context, inits it with the chosen digest and padding and streams the whole file
    // through it under the wait cursor; closes the file.
    FileStreamResult streamOpenedFile(HANDLE file, bool signing);
    void setKeyTexts(HWND typeLabel, HWND fingerprintLabel, const class PKey& key);

    HWND clearKeys;
    HWND passphrase;
    HWND privateName;
    HWND privatePath;
    HWND privateType;
    HWND privateFingerprint;
    HWND keyMismatch;
    HWND publicName;
    HWND publicPath;
    HWND publicType;
    HWND publicFingerprint;
    HWND iconMatch;
    HWND iconMismatch;
    HWND modeData;
    HWND modeFile;
    HWND removeBlanks;
    HWND urlEncode;
    HWND urlDecode;
    HWND message;
    HWND signature;
    HWND encodingB64;
    HWND encodingHex;
    HWND cleanSignature;
    HWND digestList;
    HWND paddingList;
    HWND sign;
    HWND verify;
    int savedPasswordChar;
    int digestIndex;
    int paddingIndex;
};
