// WinMain: start-up checks, the main dialog's modal run, and the shutdown in its fixed order.
#include "../res/resource.h"
#include "../ui/main_dlg.h"
#include "globals.h"
#include "instance.h"
#include "startup.h"

#include <commctrl.h>
#include <windows.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

// g_hInstance is set before anything else, because the dialogs, icons and version block load their
// resources through it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_hInstance = instance;

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    if (!InitCommonControlsEx(&controls))
        return 1;

    // RAND_status returns 1 only once the generator is seeded; otherwise the program stops with
    // exit code 2 before any dialog opens.
    if (RAND_status() != 1) {
        MessageBoxA(nullptr, "Sorry,\nnot enought randomness available", "PRNG error", MB_ICONINFORMATION);
        return 2;
    }

    g_balloonStyle = readBalloonPreference();
    loadCryptoProviders();

    MainDlg mainDlg;
    mainDlg.runModal(g_hInstance, static_cast<WORD>(IDD_MAIN), nullptr);

    // The keys, digest context and work buffer are freed here by hand, so every libcrypto object
    // is gone before OPENSSL_cleanup runs, rather than in the globals' destructors after WinMain
    // returns.
    g_privateKey.release();
    g_publicKey.release();
    if (g_digestCtx.mdCtx != nullptr) {
        EVP_MD_CTX_free(g_digestCtx.mdCtx);
        g_digestCtx.mdCtx = nullptr;
    }
    g_workBuff.release();
    OPENSSL_cleanup();
    return 0;
}
