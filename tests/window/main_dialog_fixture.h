// The main dialog run on its own thread for the window tests, with the commands it received recorded.
#pragma once

#include "dialog_harness.h"

#include "app/globals.h"
#include "res/resource.h"
#include "ui/main_dlg.h"

#include <algorithm>
#include <vector>

// MainDlg as the program runs it; only the command ids that reach onCommand are noted on the way.
class ProbeMainDlg : public MainDlg {
public:
    std::vector<unsigned> commands;

    INT_PTR onCommand(HWND dlg, unsigned id, HWND control, unsigned code) override {
        commands.push_back(id);
        return MainDlg::onCommand(dlg, id, control, code);
    }
};

// A main dialog with empty key slots, ended (and its slots emptied) when the fixture goes.
class MainDialogRun {
public:
    // The slots are emptied before the dialog thread starts, so that nothing else touches them then.
    MainDialogRun() : run((emptySlots(), dialog), IDD_MAIN) {}
    ~MainDialogRun() {
        if (!run.run(emptySlots))
            emptySlots();
    }

    HWND window() const { return run.window(); }
    HWND item(int id) const { return GetDlgItem(run.window(), id); }

    // Lets the dialog thread work through what is queued now and what that posts in turn (a key
    // can post WM_CLOSE, which posts WM_COMMAND): three rounds of an empty task.
    bool settle() { return run.run([] {}) && run.run([] {}) && run.run([] {}); }

    bool received(unsigned command) {
        bool seen = false;
        run.run([&] { seen = std::find(dialog.commands.begin(), dialog.commands.end(), command) != dialog.commands.end(); });
        return seen;
    }

    ProbeMainDlg dialog;
    DialogThread run;

private:
    static void emptySlots() {
        g_publicKey.release();
        g_privateKey.release();
    }
};
