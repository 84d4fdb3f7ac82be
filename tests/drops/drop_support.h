// Drop tests: the main dialog on its own thread, drops posted as the shell builds them, readers of what changed.
#pragma once

#include "tests/keys/expect_table.h"
#include "tests/window/dialog_harness.h"

#include "app/globals.h"
#include "res/resource.h"
#include "ui/main_dlg.h"

#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

// --- Fixture folders -----------------------------------------------------------------------------------
// Full Windows paths without a trailing backslash; set by main from its command line. Names below
// them are UTF-8 and may use "/" between folders.
extern std::wstring g_keyFixtureDir; // the key files of tests/keys/make-fixtures.sh, with its expect.tsv
extern std::wstring g_dropFileDir;   // the field files of make-drop-files.sh

std::wstring wideFromUtf8(const std::string& utf8);
// Text in the active code page, as DragQueryFileA and the controls' ANSI texts give it.
std::string ansiFromWide(const std::wstring& text);
std::wstring keyFixture(const std::string& utf8Name);
std::wstring dropFile(const std::string& utf8Name);
// The bytes of a file (empty when it cannot be read).
std::string fileBytes(const std::wstring& path);

// The folder and name parts of a full path, in the active code page, as the key labels show them.
std::string folderOf(const std::wstring& path);
std::string nameOf(const std::wstring& path);

// A passphrase as the key loader hands it over: code page 1252 blanks trimmed, inner runs made one space.
std::string normalisedPassphrase(const std::string& typed);

// Whether `storage` still holds the passphrase typed as `typed`: as typed or normalised, whole or without
// its first byte (emptying a buffer writes a NUL there and leaves the rest).
bool holdsPassphrase(const std::string& storage, const std::string& typed);

// --- Drops ---------------------------------------------------------------------------------------------
// Puts a counter in front of the program's DragFinish (its import from shell32 is redirected); false when
// the import was not found.
bool installDragFinishCounter();
// How many DragFinish calls got `drop` since the counter stood at `since` (a value of dragFinishMark()).
int dragFinishCalls(HDROP drop, size_t since);
size_t dragFinishMark();

// A drop as the shell builds it: a DROPFILES block (point in client coordinates, fNC FALSE) followed by
// the NUL-separated names and a closing NUL, in movable global memory. ANSI names are in the active code
// page; `wideNames` writes UTF-16 names with fWide TRUE.
HGLOBAL buildDrop(const std::vector<std::wstring>& paths, POINT clientPoint, bool wideNames);

// MainDlg as the program runs it; drops that the handler has finished are counted.
class DropProbeDlg : public MainDlg {
public:
    volatile LONG dropsDone = 0;

    INT_PTR onDropFiles(HWND dlg, HDROP drop) override {
        INT_PTR result = MainDlg::onDropFiles(dlg, drop);
        InterlockedIncrement(&dropsDone);
        return result;
    }
};

// What one key slot shows.
struct SlotView {
    bool held;
    std::string name, folder, type, fingerprint;
};

// The main dialog with empty key slots, run on its own thread; its slots are emptied again at the end.
class DropDialog {
public:
    DropDialog();
    ~DropDialog();

    HWND window() const { return run.window(); }
    HWND item(int id) const { return GetDlgItem(run.window(), id); }

    // Points in the dialog's client coordinates: the centre of a control; a point inside `target` (the
    // dialog for its bare client area) that lies on no other visible control; the bare client area.
    POINT centreOf(HWND control) const;
    POINT pointOnlyOn(HWND target) const;
    POINT bareDialog() const { return pointOnlyOn(window()); }
    // The group box with this text (" Private key : " and the like), or null.
    HWND groupBox(const char* text) const;

    // Posts a drop at `at` and waits until the handler has finished with it. Checks on the way that the
    // handle went to DragFinish once and that the typed passphrase is not left in g_workBuff's storage.
    // False when the drop never finished.
    bool drop(const std::vector<std::wstring>& paths, POINT at, bool wideNames = false);
    bool dropOn(int id, const std::vector<std::wstring>& paths) { return drop(paths, centreOf(item(id))); }

    // Control texts, as the user types them (WM_SETTEXT) and as WM_GETTEXT reads them back.
    bool setText(int id, const std::string& text);
    bool setText(HWND control, const std::string& text);
    std::string text(int id) const { return windowText(item(id)); }
    bool checked(int id) const;
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    bool visible(int id) const { return IsWindowVisible(item(id)) != FALSE; }

    // A button as the dialog manager reports its click: WM_COMMAND with BN_CLICKED.
    bool command(int id);
    // The user's click on a mode radio button: the group's check moves to it, then its command.
    bool chooseMode(int id);

    // "Clear keys", then `sentinel` into the eight key labels, so that a label a drop leaves alone shows.
    bool resetKeys(const char* sentinel);
    SlotView publicSlot();
    SlotView privateSlot();

    // Read on the dialog thread.
    std::string workBuffStorage();
    std::string messageFilePath();
    bool setMessageFilePath(const std::string& path);

    // The message boxes that came up since the last call.
    std::vector<MessageBoxSeen> newBoxes();

    DropProbeDlg dialog;
    DialogThread run;

private:
    size_t boxesTaken = 0;
};

// The kind of a key from its type text ("RSA, 2048 bits" is RSA); empty for no key.
std::string kindOf(const std::string& typeText);
// The fingerprint as its label shows it: broken with "\r\n" after its 30th character.
std::string shownFingerprint(const std::string& fingerprint);
// Checks "Clear keys", "Sign", "Verify" and the two lists against the kinds held (empty: no key), as
// they stand after a drop that loaded a key into slots that "Clear keys" had emptied.
void checkEnableRules(DropDialog& main, const std::string& publicKind, const std::string& privateKind);

enum MatchIcons { kIconsHidden, kIconMatch, kIconMismatch };
// Checks the two match icons and the mismatch label.
void checkIcons(DropDialog& main, MatchIcons expected);

// --- The fixtures' table --------------------------------------------------------------------------------
// The rows of expect.tsv; empty when it cannot be read.
const std::vector<KeyExpectation>& keyExpectations();
