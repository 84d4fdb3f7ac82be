// DlgAbout: fills its labels from the program's version block, the build time and libcrypto.
#include "dlg_about.h"

#include "../res/resource.h"

#include <openssl/crypto.h>

#include <new>

namespace {

// Pairs a version-resource query path with the dialog control that shows its answer.
struct VersionValue {
    const char* query;
    int control;
};

// All three entries read the same language block of the string table; a value missing from the
// resource leaves its label as the template has it.
const VersionValue kVersionValues[] = {
    {"\\StringFileInfo\\040904b0\\ProductName", IDC_ABOUT_PRODUCT},
    {"\\StringFileInfo\\040904b0\\FileVersion", IDC_ABOUT_VERSION},
    {"\\StringFileInfo\\040904b0\\CompanyName", IDC_ABOUT_BY},
};

// Fixed when this file is compiled, not when the program is linked or run.
const char kBuildTime[] = __DATE__ " " __TIME__;

} // namespace

INT_PTR DlgAbout::onInitDialog(HWND dlg, WPARAM, LPARAM) {
    char programPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, programPath, sizeof programPath);
    DWORD handle = 0;
    // With no version resource the handler returns at once, before the build time and library
    // version labels are set.
    DWORD size = GetFileVersionInfoSizeA(programPath, &handle);
    if (size == 0)
        return TRUE;

    // A nothrow allocation: on failure block is null, the version labels are skipped, and delete[]
    // on a null pointer does nothing.
    unsigned char* block = new (std::nothrow) unsigned char[size];
    if (block != nullptr && GetFileVersionInfoA(programPath, handle, size, block)) {
        for (const VersionValue& value : kVersionValues) {
            void* text = nullptr;
            UINT length = 0;
            // A label is written only when the query succeeds with a non-empty, non-null value.
            if (VerQueryValueA(block, value.query, &text, &length) && length != 0 && text != nullptr)
                SetDlgItemTextA(dlg, value.control, static_cast<const char*>(text));
        }
    }
    SetDlgItemTextA(dlg, IDC_ABOUT_COMPILE, kBuildTime);
    SetDlgItemTextA(dlg, IDC_ABOUT_TOOLKIT, OpenSSL_version(OPENSSL_VERSION));
    delete[] block;
    return TRUE;
}

// Any command from any control closes the box with IDOK.
INT_PTR DlgAbout::onCommand(HWND dlg, unsigned, HWND, unsigned) {
    EndDialog(dlg, IDOK);
    return TRUE;
}
