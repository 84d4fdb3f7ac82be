// Entry point of the drop tests: fixture folders, libcrypto's providers and the DragFinish counter, then doctest.
// Usage: drop_tests KEY_FIXTURE_DIR DROP_FILE_DIR [doctest options]
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "drop_support.h"

#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::wstring fullPath(const char* relative) {
    std::wstring wide = wideFromUtf8(relative);
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring path(full, length);
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> doctestArgs;
    std::vector<const char*> folders;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && argv[i][0] != '-' && folders.size() < 2)
            folders.push_back(argv[i]);
        else
            doctestArgs.push_back(argv[i]);
    }
    if (folders.size() != 2) {
        std::fprintf(stderr, "usage: drop_tests KEY_FIXTURE_DIR DROP_FILE_DIR [doctest options]\n");
        return 2;
    }
    g_keyFixtureDir = fullPath(folders[0]);
    g_dropFileDir = fullPath(folders[1]);

    // The key labels and the ANSI drops are in code page 1252 (Wine with LC_ALL=C.UTF-8 gives it).
    if (GetACP() != 1252) {
        std::fprintf(stderr, "drop_tests: the active code page is %u, not 1252\n", GetACP());
        return 2;
    }
    if (!installDragFinishCounter()) {
        std::fprintf(stderr, "drop_tests: the program's import of DragFinish was not found\n");
        return 2;
    }
    loadCryptoProviders();

    doctest::Context context;
    context.applyCommandLine(static_cast<int>(doctestArgs.size()), doctestArgs.data());
    return context.run();
}
