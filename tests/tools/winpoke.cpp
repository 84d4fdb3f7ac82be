// winpoke: sends a system command to Quillmark's main window, for scripts that show or close it.
//   winpoke about     opens the About box
//   winpoke close     closes the About box if open, then the main window
//   winpoke wait      waits (up to 30 s) until the main window exists
#include "res/resource.h"

#include <windows.h>

#include <cstring>

namespace {

const char kMainCaption[] = "Quillmark - sign and verify with public keys";
const char kAboutCaption[] = "About Quillmark";

HWND findDialog(const char* caption) {
    return FindWindowA("#32770", caption);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    for (int i = 0; i < 300 && findDialog(kMainCaption) == nullptr; ++i)
        Sleep(100);
    HWND mainWindow = findDialog(kMainCaption);
    if (mainWindow == nullptr)
        return 1;
    if (std::strcmp(argv[1], "about") == 0) {
        PostMessageA(mainWindow, WM_SYSCOMMAND, IDM_ABOUT, 0);
        for (int i = 0; i < 100 && findDialog(kAboutCaption) == nullptr; ++i)
            Sleep(100);
        return findDialog(kAboutCaption) != nullptr ? 0 : 1;
    }
    if (std::strcmp(argv[1], "close") == 0) {
        HWND about = findDialog(kAboutCaption);
        if (about != nullptr)
            SendMessageA(about, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    return std::strcmp(argv[1], "wait") == 0 ? 0 : 2;
}
