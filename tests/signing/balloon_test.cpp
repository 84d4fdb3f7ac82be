// The input balloon on the real main dialog under real keyboard and mouse input: what removes it and what the key or click still does.
#include "signing_dialog.h"

#include "ui/input_balloon.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

const char kBalloonText[] = "Please, enter a correct value for this information.";
// Three lines whose Base64 characters ("ABC") cannot decode: Verify points at the signature field.
const char kUndecodable[] = "A\r\nB\r\nC";
const DWORD kCaret = 4; // after the "B" of the second line

enum StepKind { kDown, kUp, kClick, kRightClick, kWheel, kMove };

struct Step {
    StepKind kind;
    UINT key; // a virtual key, or for the mouse the control id to aim at (0: the caption, -1: blank area)
};

void sendKey(UINT key, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(key);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) |
                       (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &input, sizeof input);
}

void sendMouse(DWORD flags, POINT screen, DWORD data = 0) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.mouseData = data;
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
}

// The main dialog in the foreground, where real input goes, with the RSA pair loaded. Under Wine with
// Xvfb, SendInput from the test thread reaches the dialog thread's queue and its WH_KEYBOARD and
// WH_MOUSE hooks, as a user's keys and clicks would.
struct InputDialog : SigningDialog {
    InputDialog() {
        ready = window() != nullptr && setKeys(workPrivateKey("rsa2048"), workPublicKey("rsa2048")) &&
                run.run([this] { SetForegroundWindow(window()); }) &&
                waitUntil([this] { return GetForegroundWindow() == window(); });
    }

    // Waits until the dialog thread has taken every input and posted message (a key press posts
    // WM_CHAR in turn).
    bool drain() {
        int quiet = 0;
        return waitUntil([&] {
            DWORD pending = 1;
            if (!run.run([&] { pending = HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)); }))
                return false;
            quiet = pending == 0 ? quiet + 1 : 0;
            return quiet >= 3;
        });
    }

    POINT aim(UINT target) {
        RECT area = {};
        if (target == 0) { // the caption, beside the title
            GetWindowRect(window(), &area);
            RECT client = {};
            GetClientRect(window(), &client);
            POINT origin = {0, 0};
            ClientToScreen(window(), &origin);
            return POINT{(area.left + area.right) / 2, (area.top + origin.y) / 2};
        }
        if (target == static_cast<UINT>(-1)) { // the blank area right of the drop hint
            RECT units = {445, 38, 446, 39};
            run.run([&] { MapDialogRect(window(), &units); });
            POINT point = {units.left, units.top};
            ClientToScreen(window(), &point);
            return point;
        }
        GetWindowRect(item(static_cast<int>(target)), &area);
        return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    }

    bool perform(const Step& step) {
        switch (step.kind) {
        case kDown:
        case kUp:
            sendKey(step.key, step.kind == kUp);
            break;
        case kClick:
        case kRightClick: {
            POINT point = aim(step.key);
            sendMouse(0, point);
            bool down = step.kind == kClick;
            sendMouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN, point);
            sendMouse(down ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP, point);
            break;
        }
        case kWheel:
            sendMouse(MOUSEEVENTF_WHEEL, aim(IDC_SIGNATURE), static_cast<DWORD>(-WHEEL_DELTA));
            break;
        case kMove: {
            POINT point = aim(IDC_SIGN);
            sendMouse(0, POINT{point.x - 40, point.y + 30});
            sendMouse(0, point);
            break;
        }
        }
        return drain();
    }

    bool inMenuMode() {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(run.threadId(), &info) && (info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
    }

    // Leaves no balloon and no menu behind for the next case.
    void tidy() {
        run.run([] { dismissInputBalloon(); });
        if (inMenuMode())
            run.run([] { EndMenu(); });
        drain();
    }

    DWORD caret() {
        DWORD start = 0;
        sendWithin(item(IDC_SIGNATURE), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        return start;
    }

    bool ready = false;
};

// The tip sits against the field's top or bottom edge, across the field's middle.
bool pointsAt(HWND tip, HWND field) {
    RECT tipArea = {}, fieldArea = {};
    GetWindowRect(tip, &tipArea);
    GetWindowRect(field, &fieldArea);
    LONG middle = (fieldArea.left + fieldArea.right) / 2;
    bool below = tipArea.top >= fieldArea.top && tipArea.top <= fieldArea.bottom + 4;
    bool above = tipArea.bottom >= fieldArea.top - 4 && tipArea.bottom <= fieldArea.bottom;
    return middle >= tipArea.left && middle <= tipArea.right && (below || above);
}

struct InputCase {
    const char* name;
    std::vector<Step> steps;
    bool balloonStays;
    const char* signatureAfter; // the signature field's text afterwards
    DWORD caretAfter;
    bool focusStays;             // the focus is still in the signature field
    const char* messageAfter;    // the message field's text afterwards ("hello" before)
};

} // namespace

TEST_CASE("the balloon: which real keys and clicks remove it, and what they still do") {
    const UINT kCaption = 0;
    const UINT kBlank = static_cast<UINT>(-1);
    const InputCase cases[] = {
        // Modifiers alone, releases and mouse moves leave it.
        {"Shift pressed and released", {{kDown, VK_SHIFT}, {kUp, VK_SHIFT}}, true, kUndecodable, kCaret, true, "hello"},
        {"Ctrl pressed and released", {{kDown, VK_CONTROL}, {kUp, VK_CONTROL}}, true, kUndecodable, kCaret, true,
         "hello"},
        {"Alt pressed and released", {{kDown, VK_MENU}, {kUp, VK_MENU}}, true, kUndecodable, kCaret, true, "hello"},
        {"a key released without its press", {{kUp, 'K'}}, true, kUndecodable, kCaret, true, "hello"},
        {"the mouse moved over the window", {{kMove, 0}}, true, kUndecodable, kCaret, true, "hello"},
        // Escape, Enter, Tab, the arrows and the function keys remove it and do nothing else.
        {"Escape", {{kDown, VK_ESCAPE}, {kUp, VK_ESCAPE}}, false, kUndecodable, kCaret, true, "hello"},
        {"Enter", {{kDown, VK_RETURN}, {kUp, VK_RETURN}}, false, kUndecodable, kCaret, true, "hello"},
        {"Tab", {{kDown, VK_TAB}, {kUp, VK_TAB}}, false, kUndecodable, kCaret, true, "hello"},
        {"Left", {{kDown, VK_LEFT}, {kUp, VK_LEFT}}, false, kUndecodable, kCaret, true, "hello"},
        {"Right", {{kDown, VK_RIGHT}, {kUp, VK_RIGHT}}, false, kUndecodable, kCaret, true, "hello"},
        {"Up", {{kDown, VK_UP}, {kUp, VK_UP}}, false, kUndecodable, kCaret, true, "hello"},
        {"Down", {{kDown, VK_DOWN}, {kUp, VK_DOWN}}, false, kUndecodable, kCaret, true, "hello"},
        {"F1", {{kDown, VK_F1}, {kUp, VK_F1}}, false, kUndecodable, kCaret, true, "hello"},
        {"F10", {{kDown, VK_F10}, {kUp, VK_F10}}, false, kUndecodable, kCaret, true, "hello"},
        {"F24", {{kDown, VK_F24}, {kUp, VK_F24}}, false, kUndecodable, kCaret, true, "hello"},
        {"Alt+F4", {{kDown, VK_MENU}, {kDown, VK_F4}, {kUp, VK_F4}, {kUp, VK_MENU}}, false, kUndecodable, kCaret,
         true, "hello"},
        // Any other key reaches the field first.
        {"a letter", {{kDown, 'Q'}, {kUp, 'Q'}}, false, "A\r\nBq\r\nC", kCaret + 1, true, "hello"},
        {"Delete", {{kDown, VK_DELETE}, {kUp, VK_DELETE}}, false, "A\r\nBC", kCaret, true, "hello"},
        // A click removes it and still reaches its window.
        {"a click on Clear", {{kClick, IDC_CLEAR_MESSAGE}}, false, kUndecodable, kCaret, false, ""},
        {"a click in the message field", {{kClick, IDC_MESSAGE}}, false, kUndecodable, kCaret, false, "hello"},
        {"a right click on the window's blank area", {{kRightClick, kBlank}}, false, kUndecodable, kCaret, true,
         "hello"},
        {"a click in the caption", {{kClick, kCaption}}, false, kUndecodable, kCaret, true, "hello"},
        {"a turn of the mouse wheel", {{kWheel, 0}}, false, kUndecodable, kCaret, true, "hello"},
    };

    InputDialog main;
    REQUIRE(main.ready);
    for (const InputCase& item : cases) {
        INFO(std::string(item.name));
        main.tidy();
        REQUIRE(main.setText(IDC_MESSAGE, "hello"));
        REQUIRE(main.setText(IDC_SIGNATURE, kUndecodable));
        REQUIRE(main.verify());
        REQUIRE(main.balloon().toolWindow == main.item(IDC_SIGNATURE));
        REQUIRE(main.run.focus() == main.item(IDC_SIGNATURE));
        sendWithin(main.item(IDC_SIGNATURE), EM_SETSEL, kCaret, kCaret);
        REQUIRE(main.run.run([&] { main.dialog.commands.clear(); }));

        for (const Step& step : item.steps)
            REQUIRE(main.perform(step));

        BalloonSeen balloon = main.balloon();
        CHECK(balloon.count == (item.balloonStays ? 1 : 0));
        bool hooked = true;
        REQUIRE(main.run.run([&] { hooked = g_balloonKeyboardHook != nullptr || g_balloonMouseHook != nullptr; }));
        CHECK(hooked == item.balloonStays);
        CHECK(main.text(IDC_SIGNATURE) == item.signatureAfter);
        CHECK(main.caret() == item.caretAfter);
        if (item.focusStays)
            CHECK(main.run.focus() == main.item(IDC_SIGNATURE));
        CHECK(main.text(IDC_MESSAGE) == item.messageAfter);
        // No key turned into a dialog command: not Escape's IDCANCEL, not Enter's IDOK.
        bool okOrCancel = true;
        REQUIRE(main.run.run([&] {
            okOrCancel = false;
            for (unsigned command : main.dialog.commands)
                okOrCancel = okOrCancel || command == IDOK || command == IDCANCEL;
        }));
        CHECK_FALSE(okOrCancel);
        // Alt released on its own may open the system menu, as the platform does; no other key may.
        if (std::string(item.name).find("Alt") == std::string::npos)
            CHECK_FALSE(main.inMenuMode());
        CHECK(main.run.running());
        CHECK(IsWindowVisible(main.window()));
        CHECK(main.newBoxes() == "");
    }
    main.tidy();
}

TEST_CASE("a second balloon replaces the first; balloon tips off give a rectangular tip with the same text") {
    InputDialog main;
    REQUIRE(main.ready);
    SUBCASE("two in a row leave one, on the second field") {
        REQUIRE(main.verify()); // empty signature field
        BalloonSeen first = main.balloon();
        CHECK(first.count == 1);
        CHECK(first.toolWindow == main.item(IDC_SIGNATURE));
        CHECK(first.toolParent == main.window());
        CHECK(first.text == kBalloonText);
        CHECK(first.balloonShape);
        CHECK(pointsAt(first.tip, main.item(IDC_SIGNATURE)));
        CHECK(main.run.focus() == main.item(IDC_SIGNATURE));

        REQUIRE(main.setText(IDC_SIGNATURE, "QUJD")); // decodes; the message field is empty
        REQUIRE(main.verify());
        BalloonSeen second = main.balloon();
        CHECK(second.count == 1);
        CHECK(second.tip != first.tip);
        CHECK(second.toolWindow == main.item(IDC_MESSAGE));
        CHECK(second.text == kBalloonText);
        CHECK(pointsAt(second.tip, main.item(IDC_MESSAGE)));
        CHECK(main.run.focus() == main.item(IDC_MESSAGE));
        CHECK_FALSE(IsWindow(first.tip));

        // One key removes it, and with it every hook.
        REQUIRE(main.perform({kDown, VK_ESCAPE}));
        REQUIRE(main.perform({kUp, VK_ESCAPE}));
        CHECK(main.balloon().count == 0);
        bool hooked = true;
        REQUIRE(main.run.run([&] { hooked = g_balloonKeyboardHook != nullptr || g_balloonMouseHook != nullptr; }));
        CHECK_FALSE(hooked);
    }
    SUBCASE("balloon tips switched off") {
        REQUIRE(main.run.run([] { g_balloonStyle = false; }));
        REQUIRE(main.verify());
        BalloonSeen tip = main.balloon();
        CHECK(tip.count == 1);
        CHECK_FALSE(tip.balloonShape);
        CHECK(tip.toolWindow == main.item(IDC_SIGNATURE));
        CHECK(tip.text == kBalloonText);
        CHECK(pointsAt(tip.tip, main.item(IDC_SIGNATURE)));
        REQUIRE(main.perform({kDown, 'Z'}));
        REQUIRE(main.perform({kUp, 'Z'}));
        CHECK(main.balloon().count == 0);
        CHECK(main.text(IDC_SIGNATURE) == "z");
    }
    CHECK(main.newBoxes() == "");
    main.tidy();
}
