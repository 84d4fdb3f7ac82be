// The dialog framework: binding at WM_INITDIALOG, the message dispatch and its answers, and DlgBase::close.
#include "dialog_harness.h"

#include "res/resource.h"
#include "ui/dlg_base.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

// What a handler reached with its arguments (unused ones 0).
struct Call {
    // Names the handler that ran, so each table row can check that the right one was reached.
    std::string handler;
    // The arguments after the HWND, in order, widened to LONG_PTR so that a sign-extended
    // coordinate such as -5 compares as a negative and not as 0xFFFB.
    LONG_PTR a, b, c;
};

// The answer every recording handler gives, so that the dispatcher's own answer is told apart.
const INT_PTR kHandlerAnswer = 0x55;

// A dialog that records every message it is handed and every handler call, answering kHandlerAnswer.
class RecorderDlg : public DlgBase {
public:
    // Every message dialogProc handed to this object, in arrival order, recorded before the base
    // dispatch, so the modal test can see which message came first.
    std::vector<UINT> messages;
    std::vector<Call> calls;
    // canClose returns this and counts each call, so a test can tell whether close asked it and
    // how often.
    bool closeAnswer = true;
    int closeQuestions = 0;

    // Records the message, then forwards it to the base dispatch, so the handlers below are
    // reached only through the dispatch under test.
    INT_PTR handleMessage(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) override {
        messages.push_back(message);
        return DlgBase::handleMessage(dlg, message, wParam, lParam);
    }
    INT_PTR onInitDialog(HWND, WPARAM focus, LPARAM param) override { return note("onInitDialog", focus, param); }
    INT_PTR onNotify(HWND, WPARAM id, LPARAM header) override { return note("onNotify", id, header); }
    INT_PTR onShowWindow(HWND, WPARAM show, LPARAM status) override { return note("onShowWindow", show, status); }
    INT_PTR onMouseMove(HWND, int x, int y, WPARAM keys) override { return note("onMouseMove", x, y, keys); }
    INT_PTR onLButtonUp(HWND, int x, int y, WPARAM keys) override { return note("onLButtonUp", x, y, keys); }
    INT_PTR onHScroll(HWND, LPARAM bar, unsigned code, int position) override {
        return note("onHScroll", bar, code, position);
    }
    INT_PTR onDropFiles(HWND, HDROP drop) override { return note("onDropFiles", reinterpret_cast<LONG_PTR>(drop)); }
    INT_PTR onCtlColor(HWND, WPARAM dc, LPARAM control, int kind) override {
        return note("onCtlColor", dc, control, kind);
    }
    void onDrawItem(HWND, LPARAM item) override { note("onDrawItem", item); }
    INT_PTR onCommand(HWND, unsigned id, HWND control, unsigned code) override {
        return note("onCommand", id, reinterpret_cast<LONG_PTR>(control), code);
    }
    INT_PTR onSysCommand(HWND, WPARAM command, int x, int y) override { return note("onSysCommand", command, x, y); }
    INT_PTR onTimer(HWND, WPARAM timer) override { return note("onTimer", timer); }
    INT_PTR onDestroy(HWND) override { return note("onDestroy"); }
    INT_PTR onAppMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        note("onAppMessage", message, wParam, lParam);
        return 1; // as the base handler: the dispatcher must still answer 0
    }
    // Counting happens on the dialog thread, and tests read the count only inside a task handed to
    // run or after the modal run ended.
    bool canClose(HWND) override {
        ++closeQuestions;
        return closeAnswer;
    }

private:
    // Appends one Call and answers kHandlerAnswer, so a dialogProc answer of 0 shows that the
    // dispatcher dropped the handler's result.
    INT_PTR note(const char* handler, LONG_PTR a = 0, LONG_PTR b = 0, LONG_PTR c = 0) {
        calls.push_back(Call{handler, a, b, c});
        return kHandlerAnswer;
    }
};

// Answers FALSE to everything, so the dialog manager does its default work and no object ever sees
// these messages.
INT_PTR CALLBACK inertDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A hidden dialog window whose own procedure does nothing: dialogProc is only called directly on
// it, so the test alone decides which messages it sees.
class BareDialogWindow {
public:
    // Modeless and without an owner; window stays null when the template cannot be loaded, which
    // every test REQUIREs against.
    BareDialogWindow() {
        window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, inertDialogProc, 0);
    }
    // Destroys only a window that was created, so a failed creation is not passed to
    // DestroyWindow.
    ~BareDialogWindow() {
        if (window != nullptr)
            DestroyWindow(window);
    }
    HWND window;
};

// Each coordinate is cut to 16 bits: pointParam(-5, -300) puts 0xFFFB in the low word and 0xFED4
// in the high word, and the dispatch must sign-extend them back.
LPARAM pointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// One row of the dispatch table: the message sent, the handler and arguments expected, and what
// dialogProc must answer.
struct DispatchCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* handler; // null: no handler is called
    LONG_PTR a, b, c;
    // 0 where the dispatcher gives its own answer, kHandlerAnswer where it passes on the handler's
    // result.
    INT_PTR answer;
};

} // namespace

TEST_CASE("dialogProc answers FALSE before WM_INITDIALOG and binds the object at it") {
    BareDialogWindow bare;
    REQUIRE(bare.window != nullptr);
    RecorderDlg recorder;
    // The object's address is the lParam of every call below, to show that only WM_INITDIALOG
    // takes it as the object.
    LPARAM object = reinterpret_cast<LPARAM>(&recorder);

    // Before the binding no message reaches an object, even one whose lParam is an object's address.
    CHECK(dialogProc(bare.window, WM_SETFONT, 0, object) == FALSE);
    CHECK(dialogProc(bare.window, WM_NOTIFY, 0, object) == FALSE);
    CHECK(dialogProc(bare.window, WM_COMMAND, IDOK, object) == FALSE);
    CHECK(recorder.messages.empty());

    // WM_INITDIALOG binds the object from its lParam and answers what onInitDialog answers.
    CHECK(dialogProc(bare.window, WM_INITDIALOG, 0x1234, object) == kHandlerAnswer);
    REQUIRE(recorder.calls.size() == 1);
    CHECK(recorder.calls[0].handler == "onInitDialog");
    CHECK(recorder.calls[0].a == 0x1234);
    CHECK(recorder.calls[0].b == object);

    // Later messages find the bound object whatever their lParam.
    CHECK(dialogProc(bare.window, WM_TIMER, 7, 0) == 0);
    REQUIRE(recorder.calls.size() == 2);
    CHECK(recorder.calls[1].handler == "onTimer");
    CHECK(recorder.calls[1].a == 7);
}

TEST_CASE("the dispatch unpacks each message for its handler and answers as the table says") {
    BareDialogWindow bare;
    REQUIRE(bare.window != nullptr);
    RecorderDlg recorder;
    // Binds the recorder first; every row below then runs against the bound object.
    REQUIRE(dialogProc(bare.window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&recorder)) == kHandlerAnswer);

    // Any window handle serves as the control lParam; the rows check only that its value arrives
    // unchanged.
    const LONG_PTR control = reinterpret_cast<LONG_PTR>(bare.window);
    // Worked rows: 40000 - 65536 = -25536 has the low word 0x9C40 and must come back negative;
    // MAKEWPARAM(SB_THUMBTRACK, 0xFFFE) gives code 5 and position -2; 0x8000 and 0xBFFF are the
    // ends of the range onAppMessage receives, while 0x7FFF and 0xC000 just outside it reach no
    // handler.
    const DispatchCase cases[] = {
        {"WM_COMMAND from a control", WM_COMMAND, MAKEWPARAM(1034, BN_CLICKED), control,
         "onCommand", 1034, control, BN_CLICKED, 0},
        {"WM_COMMAND with a high notification code", WM_COMMAND, MAKEWPARAM(0xFFFE, 0xABCD), control,
         "onCommand", 0xFFFE, control, 0xABCD, 0},
        {"WM_COMMAND from a menu", WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0, "onCommand", IDM_ABOUT, 0, 0, 0},
        {"WM_SYSCOMMAND keeps all bits, coordinates sign-extended", WM_SYSCOMMAND, SC_CLOSE | 2,
         pointParam(-5, -300), "onSysCommand", SC_CLOSE | 2, -5, -300, 0},
        {"WM_SYSCOMMAND of the About item", WM_SYSCOMMAND, IDM_ABOUT, pointParam(12, 40),
         "onSysCommand", IDM_ABOUT, 12, 40, 0},
        {"WM_NOTIFY answers the handler's result", WM_NOTIFY, 1029, 0x4000, "onNotify", 1029, 0x4000, 0,
         kHandlerAnswer},
        {"WM_CTLCOLORSTATIC answers the handler's brush", WM_CTLCOLORSTATIC, 0x77, control, "onCtlColor", 0x77,
         control, CTLCOLOR_STATIC, kHandlerAnswer},
        {"WM_CTLCOLOREDIT reaches no handler", WM_CTLCOLOREDIT, 0x77, control, nullptr, 0, 0, 0, 0},
        {"WM_CTLCOLORBTN reaches no handler", WM_CTLCOLORBTN, 0x77, control, nullptr, 0, 0, 0, 0},
        {"WM_MOUSEMOVE with signed coordinates", WM_MOUSEMOVE, MK_LBUTTON, pointParam(-2, 40000 - 65536),
         "onMouseMove", -2, 40000 - 65536, MK_LBUTTON, 0},
        {"WM_LBUTTONUP", WM_LBUTTONUP, MK_SHIFT, pointParam(300, -1), "onLButtonUp", 300, -1, MK_SHIFT, 0},
        {"WM_HSCROLL: code zero-extended, position sign-extended", WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0xFFFE),
         control, "onHScroll", control, SB_THUMBTRACK, -2, 0},
        {"WM_DROPFILES passes the drop handle", WM_DROPFILES, 0x5000, 0, "onDropFiles", 0x5000, 0, 0, 0},
        {"WM_DRAWITEM passes only the record", WM_DRAWITEM, 1040, 0x6000, "onDrawItem", 0x6000, 0, 0, 0},
        {"WM_SHOWWINDOW", WM_SHOWWINDOW, TRUE, SW_PARENTOPENING, "onShowWindow", TRUE, SW_PARENTOPENING, 0, 0},
        {"WM_DESTROY", WM_DESTROY, 0, 0, "onDestroy", 0, 0, 0, 0},
        {"first application message", 0x8000, 3, 4, "onAppMessage", 0x8000, 3, 4, 0},
        {"last application message", 0xBFFF, 5, 6, "onAppMessage", 0xBFFF, 5, 6, 0},
        {"a registered message (0xC000)", 0xC000, 5, 6, nullptr, 0, 0, 0, 0},
        {"the last WM_USER message (0x7FFF)", 0x7FFF, 5, 6, nullptr, 0, 0, 0, 0},
    };
    for (const DispatchCase& item : cases) {
        INFO(std::string(item.name));
        // Cleared for each row, so a row sees only the calls its own message caused.
        recorder.calls.clear();
        CHECK(dialogProc(bare.window, item.message, item.wParam, item.lParam) == item.answer);
        // A row without a handler must leave no call at all and still give its answer.
        if (item.handler == nullptr) {
            CHECK(recorder.calls.empty());
            continue;
        }
        // Exactly one call, so a message that reached two handlers fails here.
        REQUIRE(recorder.calls.size() == 1);
        const Call& call = recorder.calls[0];
        CHECK(call.handler == item.handler);
        CHECK(call.a == item.a);
        CHECK(call.b == item.b);
        CHECK(call.c == item.c);
    }
}

TEST_CASE("in a modal run the first message an object is handed is WM_INITDIALOG") {
    RecorderDlg recorder;
    {
        // The dialog runs modally on its own thread, so the object receives every message from
        // creation on, not only the ones a test sends.
        DialogThread run(recorder, IDD_ABOUT);
        REQUIRE(run.window() != nullptr);
        // WM_SETFONT and the other messages of the creation went to the dialog manager alone.
        REQUIRE(run.run([&] { EndDialog(run.window(), 3); }));
        REQUIRE(run.waitForEnd());
        CHECK(run.result() == 3);
    }
    // The modal run has returned at this point, so the lists are read on the test thread while
    // nothing appends to them.
    REQUIRE_FALSE(recorder.messages.empty());
    CHECK(recorder.messages.front() == WM_INITDIALOG);
    // The first handler call also comes from WM_INITDIALOG, so no handler ran before the binding.
    CHECK(recorder.calls.front().handler == "onInitDialog");
}

TEST_CASE("DlgBase::close ends with IDOK when forced, asks canClose otherwise, and answers TRUE") {
    // One close scenario: whether close is forced, what canClose answers, whether the dialog ends
    // and with what result, and how often canClose should be asked.
    struct CloseCase {
        const char* name;
        bool force;
        bool canCloseAnswer;
        bool ends;
        INT_PTR result;
        int questions;
    };
    const CloseCase cases[] = {
        {"forced, canClose not asked", true, false, true, IDOK, 0},
        {"not forced, canClose true", false, true, true, 0, 1},
        {"not forced, canClose false", false, false, false, 0, 1},
    };
    for (const CloseCase& item : cases) {
        INFO(std::string(item.name));
        // A new recorder and dialog for each row, so closeQuestions starts at 0 and an earlier
        // close cannot carry over.
        RecorderDlg recorder;
        recorder.closeAnswer = item.canCloseAnswer;
        DialogThread run(recorder, IDD_ABOUT);
        REQUIRE(run.window() != nullptr);
        // answer and questions are written by the task on the dialog thread and read after run has
        // waited for it; -1 keeps a task that never ran from passing as 0 questions.
        INT_PTR answer = 0;
        int questions = -1;
        // close is called on the dialog thread, the thread whose modal loop it may end.
        REQUIRE(run.run([&] {
            answer = recorder.close(run.window(), item.force);
            questions = recorder.closeQuestions;
        }));
        // close answers TRUE in every row, including the refused close.
        CHECK(answer == TRUE);
        CHECK(questions == item.questions);
        if (item.ends) {
            REQUIRE(run.waitForEnd());
            CHECK(run.result() == item.result);
        } else {
            // A later task still runs, so the modal loop went on after the refused close.
            CHECK(run.run([] {}));
            CHECK(IsWindowVisible(run.window()));
            // The forced close then ends it without asking again.
            REQUIRE(run.run([&] { recorder.close(run.window(), true); }));
            REQUIRE(run.waitForEnd());
            CHECK(run.result() == IDOK);
            CHECK(recorder.closeQuestions == 1);
        }
    }
}
