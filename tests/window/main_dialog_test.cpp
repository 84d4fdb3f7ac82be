// The main dialog: its state after initialisation, the keys that must not end it, and the system close command.
#include "main_dialog_fixture.h"

#include "app/instance.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One child of the main dialog as it must look right after initialisation.
struct ExpectedControl {
    int id;
    const char* windowClass;
    const char* text; // null: not compared (images, lists)
    // The states compared with IsWindowVisible and IsWindowEnabled, converted to bool.
    bool visible;
    bool enabled;
};

// Every child of IDD_MAIN in template order, which is also the order of the window list.
const ExpectedControl kMainControls[] = {
    {IDC_STATIC, "Button", " Private key : ", true, true},
    {IDC_STATIC, "Static", "drag and drop key(s) or certificate", true, true},
    {IDC_CLEAR_KEYS, "Button", "Clear keys", true, false},
    {IDC_STATIC, "Static", "PassPhrase :", true, true},
    {IDC_PASSPHRASE, "Edit", "", true, true},
    {IDC_SHOW_PASSPHRASE, "Button", "Show passphrase", true, true},
    {IDC_STATIC, "Static", "File name :", true, true},
    {IDC_PRIVATE_NAME, "Static", "", true, true},
    {IDC_STATIC, "Static", "File path :", true, true},
    {IDC_PRIVATE_PATH, "Static", "", true, true},
    {IDC_STATIC, "Static", "Key type :", true, true},
    {IDC_PRIVATE_TYPE, "Static", "", true, true},
    {IDC_STATIC, "Static", "Fingerprint :", true, true},
    {IDC_PRIVATE_FINGERPRINT, "Static", "", true, true},
    {IDC_STATIC, "Button", " Public key : ", true, true},
    {IDC_KEY_MISMATCH, "Static", "key does not match the private one !", false, true},
    {IDC_STATIC, "Static", "File name :", true, true},
    {IDC_PUBLIC_NAME, "Static", "", true, true},
    {IDC_STATIC, "Static", "File path :", true, true},
    {IDC_PUBLIC_PATH, "Static", "", true, true},
    {IDC_STATIC, "Static", "Key type :", true, true},
    {IDC_PUBLIC_TYPE, "Static", "", true, true},
    {IDC_STATIC, "Static", "Fingerprint :", true, true},
    {IDC_PUBLIC_FINGERPRINT, "Static", "", true, true},
    {IDC_ICON_MATCH, "Static", nullptr, false, true},
    {IDC_ICON_MISMATCH, "Static", nullptr, false, true},
    {IDC_MODE_DATA, "Button", "Data", true, true},
    {IDC_MODE_FILE, "Button", "File", true, true},
    {IDC_STATIC, "Button", " Message data : ", true, true},
    {IDC_REMOVE_BLANKS, "Button", "Remove blanks", true, true},
    {IDC_URL_DECODE, "Button", "URL Decode", true, true},
    {IDC_URL_ENCODE, "Button", "URL Encode", true, true},
    {IDC_CLEAR_MESSAGE, "Button", "Clear", true, true},
    {IDC_MESSAGE, "Edit", "", true, true},
    {IDC_STATIC, "Button", " Signature : ", true, true},
    {IDC_ENCODING_B64, "Button", "B64", true, true},
    {IDC_ENCODING_HEX, "Button", "HEX", true, true},
    {IDC_CLEAN_SIGNATURE, "Button", "Clean", true, true},
    {IDC_SIGNATURE, "Edit", "", true, true},
    {IDC_VERIFY, "Button", "Verify", true, false},
    {IDC_SIGN, "Button", "Sign", true, false},
    {IDC_STATIC, "Static", "digest :", true, true},
    {IDC_DIGEST, "ComboBox", nullptr, true, false},
    {IDC_STATIC, "Static", "padding :", true, true},
    {IDC_PADDING, "ComboBox", nullptr, true, false},
    {IDC_STATIC, "Static", nullptr, true, true},
};

// Reads every item of a combo box through sendWithin, so a hung dialog thread fails the test
// instead of blocking it.
std::vector<std::string> listItems(HWND list) {
    std::vector<std::string> items;
    LRESULT count = sendWithin(list, CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = sendWithin(list, CB_GETLBTEXTLEN, i);
        // The buffer has one byte more than the reported length for the terminator, and at least
        // one byte for an empty item.
        std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
        sendWithin(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        // c_str() cuts at the first NUL, so the stored string holds the item text without the
        // spare terminator byte.
        items.push_back(text.c_str());
    }
    return items;
}

// Class names are compared without regard to case; the length check first makes the whole
// std::string count, not just its part up to an embedded NUL.
bool sameClass(const std::string& actual, const char* expected) {
    return actual.size() == std::strlen(expected) && lstrcmpiA(actual.c_str(), expected) == 0;
}

} // namespace

TEST_CASE("the main dialog after initialisation") {
    // Leftovers that initialisation must reset.
    g_fileMode = true;
    // Set on the test thread before MainDialogRun starts the dialog thread, so initialisation must
    // clear these values itself.
    std::strcpy(g_messageFilePath, "C:\\left\\over.txt");

    MainDialogRun main;
    REQUIRE(main.window() != nullptr);

    // doctest runs the whole test case again for each SUBCASE, so each one gets the leftovers set
    // again and a fresh dialog, and the final report check runs after every one.
    SUBCASE("every control in template order with its text, visibility and enabled state") {
        // Walks the children with GW_CHILD and GW_HWNDNEXT; the table follows the same order.
        HWND child = GetWindow(main.window(), GW_CHILD);
        for (const ExpectedControl& expected : kMainControls) {
            CAPTURE(expected.id);
            INFO(std::string(expected.text != nullptr ? expected.text : "(not compared)"));
            REQUIRE(child != nullptr);
            // Only the low 16 bits are compared, so a negative id constant matches the same value
            // read back as an unsigned 16-bit id.
            CHECK(LOWORD(GetDlgCtrlID(child)) == LOWORD(expected.id));
            CHECK(sameClass(windowClass(child), expected.windowClass));
            if (expected.text != nullptr)
                CHECK(windowText(child) == expected.text);
            CHECK(bool(IsWindowVisible(child)) == expected.visible);
            CHECK(bool(IsWindowEnabled(child)) == expected.enabled);
            child = GetWindow(child, GW_HWNDNEXT);
        }
        // The list must end with the table: any extra child fails here.
        CHECK(child == nullptr);
    }

    SUBCASE("the lists hold their choices in order, item 0 selected") {
        CHECK(listItems(main.item(IDC_DIGEST)) ==
              std::vector<std::string>{"SHA1", "SHA224", "SHA256", "SHA384", "SHA512"});
        CHECK(listItems(main.item(IDC_PADDING)) == std::vector<std::string>{"PKCS1", "X931", "PSS"});
        CHECK(sendWithin(main.item(IDC_DIGEST), CB_GETCURSEL) == 0);
        CHECK(sendWithin(main.item(IDC_PADDING), CB_GETCURSEL) == 0);
    }

    SUBCASE("B64 and Data are checked, HEX and File not; the message mode is reset") {
        CHECK(sendWithin(main.item(IDC_ENCODING_B64), BM_GETCHECK) == BST_CHECKED);
        CHECK(sendWithin(main.item(IDC_ENCODING_HEX), BM_GETCHECK) == BST_UNCHECKED);
        CHECK(sendWithin(main.item(IDC_MODE_DATA), BM_GETCHECK) == BST_CHECKED);
        CHECK(sendWithin(main.item(IDC_MODE_FILE), BM_GETCHECK) == BST_UNCHECKED);
        // Both start opposite to the expected values, so a task that did not run cannot pass.
        bool fileMode = true;
        std::string path = "?";
        REQUIRE(main.run.run([&] {
            fileMode = g_fileMode;
            path = g_messageFilePath;
        }));
        CHECK_FALSE(fileMode);
        CHECK(path.empty());
    }

    SUBCASE("the system menu ends with a separator and the About item") {
        int count = 0;
        UINT lastId = 0;
        UINT beforeLastState = 0;
        char lastText[64] = {};
        int aboutItems = 0;
        REQUIRE(main.run.run([&] {
            // FALSE returns the window's current system menu, with whatever initialisation added
            // to it.
            HMENU menu = GetSystemMenu(main.window(), FALSE);
            count = GetMenuItemCount(menu);
            // Leaves count below 2, so the REQUIRE after the task fails instead of reading
            // positions -1 and -2.
            if (count < 2)
                return;
            lastId = GetMenuItemID(menu, count - 1);
            GetMenuStringA(menu, count - 1, lastText, sizeof lastText, MF_BYPOSITION);
            beforeLastState = GetMenuState(menu, count - 2, MF_BYPOSITION);
            // Counts the About ids over the whole menu, so an item appended twice shows up as 2.
            for (int i = 0; i < count; ++i)
                aboutItems += GetMenuItemID(menu, i) == IDM_ABOUT;
        }));
        REQUIRE(count >= 2);
        CHECK(lastId == 16);
        CHECK(std::string(lastText) == "&About ...");
        CHECK((beforeLastState & MF_SEPARATOR) != 0);
        CHECK(aboutItems == 1);
    }

    SUBCASE("the program icon is the window's big and small icon") {
        // LoadIcon hands back the same shared handle for the same resource of the same module, so
        // handles can be compared directly.
        HICON programIcon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_PROGRAM));
        REQUIRE(programIcon != nullptr);
        CHECK(reinterpret_cast<HICON>(sendWithin(main.window(), WM_GETICON, ICON_BIG)) == programIcon);
        CHECK(reinterpret_cast<HICON>(sendWithin(main.window(), WM_GETICON, ICON_SMALL)) == programIcon);
    }

    SUBCASE("the focus is in the passphrase field") {
        HWND passphrase = main.item(IDC_PASSPHRASE);
        // Polled, because the focus may move to the field only after the test thread already sees
        // the window.
        CHECK(waitUntil([&] { return main.run.focus() == passphrase; }));
    }

    // Runs after every subcase: initialisation must not have shown any message box.
    CHECK(main.run.messageBoxReport() == "");
}

TEST_CASE("Enter and Escape reach onCommand and leave the main dialog open") {
    struct KeyCase {
        const char* name;
        int focus;
        UINT key;
        unsigned command; // 0: the platform need not turn this key into a command
    };
    // Wine's multi-line edit keeps Enter to itself when the dialog has no default button, while
    // Windows hands it on as IDOK; either way the dialog must stay.
    const KeyCase cases[] = {
        {"Enter in the passphrase field", IDC_PASSPHRASE, VK_RETURN, IDOK},
        {"Escape in the passphrase field", IDC_PASSPHRASE, VK_ESCAPE, IDCANCEL},
        {"Enter in the message field", IDC_MESSAGE, VK_RETURN, 0},
        {"Escape in the message field", IDC_MESSAGE, VK_ESCAPE, IDCANCEL},
        {"Enter in the signature field", IDC_SIGNATURE, VK_RETURN, 0},
        {"Escape on the Data button", IDC_MODE_DATA, VK_ESCAPE, IDCANCEL},
    };
    for (const KeyCase& item : cases) {
        INFO(std::string(item.name));
        // A new dialog for each key, so a key that ended one run cannot spoil the next.
        MainDialogRun main;
        REQUIRE(main.window() != nullptr);
        HWND target = main.item(item.focus);
        // SetFocus runs on the dialog thread, whose windows it applies to; the following check
        // reads the focus as that thread sees it.
        REQUIRE(main.run.run([&] { SetFocus(target); }));
        REQUIRE(main.run.focus() == target);

        // Posted, not sent, so the key goes through the modal loop's dialog key handling as a real
        // key press would.
        postKey(target, item.key);
        REQUIRE(main.settle()); // false when the key ended the dialog
        // For a zero command only the survival of the dialog is checked, since the platform may
        // keep the key in the control.
        if (item.command != 0)
            CHECK(main.received(item.command));
        CHECK(main.run.running());
        CHECK(IsWindowVisible(main.window()));
        CHECK(main.run.messageBoxReport() == "");
    }
}

TEST_CASE("the system close command ends the main dialog with IDOK, also with its low bits set") {
    // Each value has SC_CLOSE in the bits above the low four, and each must still close the
    // dialog.
    const WPARAM commands[] = {SC_CLOSE, SC_CLOSE | 2, SC_CLOSE | 0xF};
    for (WPARAM command : commands) {
        CAPTURE(command);
        MainDialogRun main;
        REQUIRE(main.window() != nullptr);
        // Posted, so the command arrives through the modal loop on the dialog thread, as one from
        // the system menu would.
        PostMessageA(main.window(), WM_SYSCOMMAND, command, 0);
        REQUIRE(main.run.waitForEnd());
        // The result the modal run returned, read after waitForEnd confirmed that it ended.
        CHECK(main.run.result() == IDOK);
        CHECK(main.run.messageBoxReport() == "");
    }
}
