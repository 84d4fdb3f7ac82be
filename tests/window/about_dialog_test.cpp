// The About box: opened from the main dialog's system menu, its texts, and the three ways it closes.
#include "main_dialog_fixture.h"

#include <doctest/doctest.h>

#include <openssl/crypto.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// "Mmm dd yyyy hh:mm:ss": the compiler's date and time joined by one space, the day padded with a space.
bool isBuildTime(const std::string& text) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* pattern = "Mmm dd yyyy hh:mm:ss";
    if (text.size() != std::strlen(pattern))
        return false;
    bool knownMonth = false;
    for (const char* month : months)
        knownMonth = knownMonth || text.compare(0, 3, month) == 0;
    if (!knownMonth || !(text[4] == ' ' || std::isdigit(static_cast<unsigned char>(text[4]))))
        return false;
    for (size_t i = 5; i < text.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == ' ' || pattern[i] == ':') {
            if (text[i] != pattern[i])
                return false;
        } else if (!digit) {
            return false;
        }
    }
    return text[3] == ' ';
}

// Opens the About box through the main dialog's system menu and waits for it.
HWND openAbout(MainDialogRun& main, WPARAM command) {
    PostMessageA(main.window(), WM_SYSCOMMAND, command, 0);
    HWND about = nullptr;
    waitUntil([&] { return (about = findThreadDialog(main.run.threadId(), main.window())) != nullptr; });
    return about;
}

} // namespace

TEST_CASE("the About box shows the version block, the build time and the crypto library") {
    MainDialogRun main;
    REQUIRE(main.window() != nullptr);
    HWND about = openAbout(main, IDM_ABOUT);
    REQUIRE(about != nullptr);

    CHECK(windowText(about) == "About Quillmark");
    CHECK(windowText(GetDlgItem(about, IDC_ABOUT_PRODUCT)) == "Quillmark");
    CHECK(windowText(GetDlgItem(about, IDC_ABOUT_VERSION)) == "1.0.0.0");
    CHECK(windowText(GetDlgItem(about, IDC_ABOUT_BY)) == "Quillmark Project");
    std::string compile = windowText(GetDlgItem(about, IDC_ABOUT_COMPILE));
    CAPTURE(compile);
    CHECK(isBuildTime(compile));
    CHECK(windowText(GetDlgItem(about, IDC_ABOUT_TOOLKIT)) == OpenSSL_version(OPENSSL_VERSION));

    // Modal over the main dialog; the template's position 0,0 puts the box's client area at the
    // upper-left corner of the main dialog's client area.
    CHECK_FALSE(IsWindowEnabled(main.window()));
    POINT mainOrigin = {0, 0};
    ClientToScreen(main.window(), &mainOrigin);
    POINT aboutOrigin = {0, 0};
    ClientToScreen(about, &aboutOrigin);
    CHECK(aboutOrigin.x == mainOrigin.x);
    CHECK(aboutOrigin.y == mainOrigin.y);

    PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
    CHECK(waitUntil([&] { return !IsWindow(about); }));
    CHECK(main.run.messageBoxReport() == "");
}

TEST_CASE("Enter, Escape and the close button each end the About box, and the main dialog goes on") {
    struct CloseCase {
        const char* name;
        WPARAM openCommand; // the About item, here and there with low bits set as the platform may
        UINT key;           // 0: the caption's close button (the system close command)
    };
    const CloseCase cases[] = {
        {"Enter", IDM_ABOUT, VK_RETURN},
        {"Escape", IDM_ABOUT | 2, VK_ESCAPE},
        {"close button", IDM_ABOUT | 0xF, 0},
    };
    for (const CloseCase& item : cases) {
        INFO(std::string(item.name));
        MainDialogRun main;
        REQUIRE(main.window() != nullptr);
        HWND about = openAbout(main, item.openCommand);
        REQUIRE(about != nullptr);

        if (item.key != 0) {
            // The key goes where the keyboard focus is, inside the box (the box itself when no
            // control of it takes the focus).
            HWND focus = main.run.focus();
            postKey(focus != nullptr && (focus == about || IsChild(about, focus)) ? focus : about, item.key);
        } else {
            PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        REQUIRE(waitUntil([&] { return !IsWindow(about); }));

        // The main dialog is still running, enabled again and answers: a second About box opens
        // and closes over it.
        CHECK(main.run.running());
        CHECK(IsWindowEnabled(main.window()));
        CHECK(IsWindowVisible(main.window()));
        HWND again = openAbout(main, IDM_ABOUT);
        REQUIRE(again != nullptr);
        PostMessageA(again, WM_SYSCOMMAND, SC_CLOSE, 0);
        CHECK(waitUntil([&] { return !IsWindow(again); }));
        CHECK(main.run.running());
        CHECK(main.run.messageBoxReport() == "");
    }
}
