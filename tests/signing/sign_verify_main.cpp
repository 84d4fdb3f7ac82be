// Entry point of sign_verify_tests: takes the work folder that the driver script prepared, then runs doctest.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "signing_dialog.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    // The first argument that is not an option names the work folder; doctest gets the others.
    std::vector<char*> args;
    const char* workDir = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && workDir == nullptr && argv[i][0] != '-')
            workDir = argv[i];
        else
            args.push_back(argv[i]);
    }
    if (workDir == nullptr) {
        std::fprintf(stderr, "usage: sign_verify_tests WORK_FOLDER [doctest options]\n");
        return 2;
    }
    char full[MAX_PATH] = {};
    DWORD length = GetFullPathNameA(workDir, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        std::fprintf(stderr, "cannot resolve the work folder %s\n", workDir);
        return 2;
    }
    g_workDir = full;
    if (g_workDir.back() != '\\')
        g_workDir += '\\';

    doctest::Context context;
    context.applyCommandLine(static_cast<int>(args.size()), args.data());
    return context.run();
}
