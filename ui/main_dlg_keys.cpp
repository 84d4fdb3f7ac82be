// MainDlg::loadKeyFiles: key, certificate and PKCS#12 files into the key slots, with their labels.
#include "main_dlg.h"

#include "../app/globals.h"
#include "../shared/code_page.h"
#include "../shared/tesvar-11/key_file.h"
#include "../shared/text_transforms.h"
#include "control_text.h"
#include "wait_cursor.h"

#include <openssl/crypto.h>

namespace {

const int kWesternCodePage = 1252;

// The file's name into one label and, when the path has a folder, the folder into the other.
void showNameAndFolder(char* path, HWND nameLabel, HWND folderLabel) {
    char* lastBackslash = nullptr;
    for (char* p = path; *p != 0; ++p) {
        if (*p == '\\')
            lastBackslash = p;
    }
    SetWindowTextA(nameLabel, lastBackslash != nullptr ? lastBackslash + 1 : path);
    if (lastBackslash != nullptr) {
        char kept = *lastBackslash;
        *lastBackslash = 0;
        SetWindowTextA(folderLabel, path);
        *lastBackslash = kept;
    }
}

// Wipes the passphrase from the work buffer once the drop is done with it.
void wipeWorkBuff() {
    if (g_workBuff.getData() != nullptr)
        OPENSSL_cleanse(g_workBuff.getData(), static_cast<size_t>(g_workBuff.getCapacity()));
    g_workBuff.clear();
}

} // namespace

// The passphrase field into g_workBuff, with its blanks trimmed and each inner run made one space.
void MainDlg::readPassphrase() {
    getWindowTextInto(passphrase, g_workBuff);
    if (g_workBuff.getLength() == 0)
        return;
    bool western = GetACP() == kWesternCodePage;
    int normalized;
    if (western) {
        normalized = normalizeBlanksAnsi(g_workBuff.getText());
    } else {
        convertCodePage(g_workBuff, true);
        normalized = g_workBuff.getData() != nullptr ? normalizeBlanksUtf8(g_workBuff.getText()) : -1;
    }
    if (normalized >= 0)
        g_workBuff.setLen(normalized);
    g_workBuff.terminate();
    if (!western)
        convertCodePage(g_workBuff, false);
}

bool MainDlg::loadKeyFiles(HDROP drop, unsigned count) {
    WaitCursor cursor;
    char path[kPathCapacity] = {};
    bool loaded = false;
    AutoBuff utf8Path;

    // One passphrase serves every file of the drop.
    count &= 0xFFFF;
    if (count > 0)
        readPassphrase();
    for (unsigned index = 0; index < count; ++index) {
        DragQueryFileA(drop, index, path, sizeof path);
        // libcrypto's file streams take UTF-8 names on Windows; the drop gives the active code page.
        utf8Path.assign(path, static_cast<int>(lstrlenA(path)));
        convertCodePage(utf8Path, true);

        Tesvar::KeyFileKeys keys;
        const char* pass = g_workBuff.hasContent() ? g_workBuff.getText() : "";
        if (!utf8Path.hasContent() || !Tesvar::readKeyFile(utf8Path.getText(), pass, keys))
            continue;
        if (keys.privateKey != nullptr) {
            g_privateKey.assign(keys.privateKey);
            showNameAndFolder(path, privateName, privatePath);
            loaded = true;
        }
        if (keys.publicKey != nullptr) {
            g_publicKey.assign(keys.publicKey);
            showNameAndFolder(path, publicName, publicPath);
            loaded = true;
        }
    }

    wipeWorkBuff();
    cursor.restore();
    return loaded;
}
