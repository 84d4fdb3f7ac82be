// Drop tests: building and posting drops, counting DragFinish, reading the main dialog, the fixtures' table.
#include "drop_support.h"

#include <doctest/doctest.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// main sets both to full paths with no trailing backslash. keyFixture and dropFile join names
// under them.
std::wstring g_keyFixtureDir;
std::wstring g_dropFileDir;

namespace {

// Only a guard against a handler that never returns: the 100 MiB fixture takes a while under Wine.
const DWORD kDropWaitMs = 600000;

// --- DragFinish counter ------------------------------------------------------------------------------------
typedef void(WINAPI* DragFinishFunction)(HDROP);
// What the program's DragFinish import pointed to before installDragFinishCounter replaced it.
// countingDragFinish forwards each call to it.
DragFinishFunction realDragFinish = nullptr;
// Guards finishedDrops. It is initialised in installDragFinishCounter, which must run before any
// mark or count is taken.
CRITICAL_SECTION finishLock;
// Each handle passed to DragFinish, in call order. The list is never cleared, so an index taken by
// dragFinishMark stays valid.
std::vector<HDROP> finishedDrops;

// Records the handle before forwarding the call, under the same lock that dragFinishMark and
// dragFinishCalls take.
void WINAPI countingDragFinish(HDROP drop) {
    EnterCriticalSection(&finishLock);
    finishedDrops.push_back(drop);
    LeaveCriticalSection(&finishLock);
    realDragFinish(drop);
}

// The blanks of code page 1252 that the passphrase normalisation folds: controls, space, DEL, the five
// undefined positions, no-break space and soft hyphen.
bool isBlank1252(unsigned char b) {
    return (b >= 0x01 && b <= 0x20) || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D ||
           b == 0xA0 || b == 0xAD;
}

// A kind is the text before the first comma of a type text (see kindOf). checkEnableRules expects
// these three kinds to allow neither signing nor verifying.
bool isAgreementOnly(const std::string& kind) {
    return kind == "DH" || kind == "X25519" || kind == "X448";
}
// The kinds for which checkEnableRules expects the digest control to be enabled.
bool isStreaming(const std::string& kind) {
    return kind == "RSA" || kind == "DSA" || kind == "ECC";
}

// True when the window handled the message within kWaitMs. The handler's own result is dropped.
bool sendCompleted(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kWaitMs, &result) != 0;
}

} // namespace

// --- Paths and texts ---------------------------------------------------------------------------------------

std::wstring wideFromUtf8(const std::string& utf8) {
    // Two calls: the first measures, the second converts into a string of that size. The empty
    // text returns early because a zero length makes the conversion call fail.
    if (utf8.empty())
        return std::wstring();
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], count);
    return out;
}

// Converts to the active code page, which main requires to be 1252. Characters that code page
// lacks become its default character.
std::string ansiFromWide(const std::wstring& text) {
    if (text.empty())
        return std::string();
    int count =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], count, nullptr, nullptr);
    return out;
}

namespace {
// A relative name written with "/" as a Windows path under `folder`.
std::wstring under(const std::wstring& folder, const std::string& utf8Name) {
    std::wstring name = wideFromUtf8(utf8Name);
    // The tests write names with "/", while Windows paths take backslashes.
    for (wchar_t& c : name)
        if (c == L'/')
            c = L'\\';
    return folder + L"\\" + name;
}
} // namespace

std::wstring keyFixture(const std::string& utf8Name) {
    return under(g_keyFixtureDir, utf8Name);
}

std::wstring dropFile(const std::string& utf8Name) {
    return under(g_dropFileDir, utf8Name);
}

// A file that cannot be opened gives the same empty string as an empty file. Reads go 8 KiB at a
// time until fread returns 0.
std::string fileBytes(const std::wstring& path) {
    std::string bytes;
    std::FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr)
        return bytes;
    char chunk[8192];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, got);
    std::fclose(f);
    return bytes;
}

// The ANSI text before the last backslash: "C:\keys\a.pem" gives "C:\keys", and a path with no
// backslash gives an empty string. nameOf gives what follows that backslash, or the whole text.
std::string folderOf(const std::wstring& path) {
    std::string ansi = ansiFromWide(path);
    size_t slash = ansi.rfind('\\');
    return slash == std::string::npos ? std::string() : ansi.substr(0, slash);
}

std::string nameOf(const std::wstring& path) {
    std::string ansi = ansiFromWide(path);
    size_t slash = ansi.rfind('\\');
    return slash == std::string::npos ? ansi : ansi.substr(slash + 1);
}

// Follows the rules of normalizeBlanksAnsi. A blank sets a pending space only once something has
// been kept, so leading blanks vanish. A pending space is written only before the next kept byte,
// so trailing blanks vanish too: " pass  phrase " gives "pass phrase".
std::string normalisedPassphrase(const std::string& typed) {
    std::string out;
    bool pendingSpace = false;
    for (char c : typed) {
        if (isBlank1252(static_cast<unsigned char>(c))) {
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace)
                out += ' ';
            pendingSpace = false;
            out += c;
        }
    }
    return out;
}

// Looks for the typed and the normalised form anywhere in storage. A form of three or more
// characters is also looked for without its first character. Empty forms are skipped, so an
// all-blank passphrase never counts as found.
bool holdsPassphrase(const std::string& storage, const std::string& typed) {
    for (const std::string& form : {typed, normalisedPassphrase(typed)}) {
        if (form.empty())
            continue;
        if (storage.find(form) != std::string::npos)
            return true;
        if (form.size() >= 3 && storage.find(form.substr(1)) != std::string::npos)
            return true;
    }
    return false;
}

// --- DragFinish counter ----------------------------------------------------------------------------------

bool installDragFinishCounter() {
    // The lock is made first, even when the search fails. The executable's own image (module
    // handle of null) is walked from its DOS header to the import directory, then to the
    // shell32.dll entry and its name table.
    InitializeCriticalSection(&finishLock);
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    IMAGE_NT_HEADERS* headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    for (IMAGE_IMPORT_DESCRIPTOR* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name != 0; ++module) {
        // The module name compare ignores case. An entry with no name table is skipped because its
        // import names cannot be read.
        if (lstrcmpiA(reinterpret_cast<char*>(base + module->Name), "shell32.dll") != 0 ||
            module->OriginalFirstThunk == 0)
            continue;
        IMAGE_THUNK_DATA* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        // The name table and the address table advance together, so slots points at the address of
        // the import that names describes.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            IMAGE_IMPORT_BY_NAME* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(byName->Name), "DragFinish") != 0)
                continue;
            DWORD oldProtection;
            // The address table may be read-only, so it is made writable for the one write and
            // then given its old protection back.
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &oldProtection))
                return false;
            // The current slot value is kept as the real function before the counting one replaces
            // it. From then on, the program's calls through this slot reach countingDragFinish.
            realDragFinish = reinterpret_cast<DragFinishFunction>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&countingDragFinish);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, oldProtection, &oldProtection);
            return true;
        }
    }
    return false;
}

// The number of handles recorded so far; dragFinishCalls counts only the records after it.
size_t dragFinishMark() {
    EnterCriticalSection(&finishLock);
    size_t mark = finishedDrops.size();
    LeaveCriticalSection(&finishLock);
    return mark;
}

// Counts the records of this handle from index since onward: with a mark of 3 and the handle at
// indexes 1 and 4, the result is 1.
int dragFinishCalls(HDROP drop, size_t since) {
    int calls = 0;
    EnterCriticalSection(&finishLock);
    for (size_t i = since; i < finishedDrops.size(); ++i)
        if (finishedDrops[i] == drop)
            ++calls;
    LeaveCriticalSection(&finishLock);
    return calls;
}

// --- Drops -------------------------------------------------------------------------------------------------

HGLOBAL buildDrop(const std::vector<std::wstring>& paths, POINT clientPoint, bool wideNames) {
    // The block is a DROPFILES header followed by the names, each ending in a NUL. Wide names copy
    // the UTF-16 bytes together with their NUL; ANSI names are converted to the active code page.
    std::string names;
    for (const std::wstring& path : paths) {
        if (wideNames)
            names.append(reinterpret_cast<const char*>(path.c_str()), (path.size() + 1) * sizeof(WCHAR));
        else
            names.append(ansiFromWide(path).c_str(), ansiFromWide(path).size() + 1);
    }
    // The closing empty name; the zeroed block adds a few more NULs after it.
    names.append(wideNames ? sizeof(WCHAR) : 1, '\0');

    // GHND makes the block movable and zeroed, so the two extra WCHARs at the end stay NULs.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() + 2 * sizeof(WCHAR));
    if (block == nullptr)
        return nullptr;
    DROPFILES* header = static_cast<DROPFILES*>(GlobalLock(block));
    // pFiles is the offset of the names from the start of the header. pt is in client coordinates
    // because fNC is FALSE.
    header->pFiles = sizeof(DROPFILES);
    header->pt = clientPoint;
    header->fNC = FALSE;
    header->fWide = wideNames ? TRUE : FALSE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(block);
    return block;
}

// --- The dialog --------------------------------------------------------------------------------------------

namespace {
// Releases both global key holders.
void emptySlots() {
    g_publicKey.release();
    g_privateKey.release();
}
} // namespace

// The comma expression runs emptySlots before run is built from dialog, so the dialog starts with
// both holders empty.
DropDialog::DropDialog() : run((emptySlots(), dialog), IDD_MAIN) {
}

// The slots are released again through run.run. If run.run reports failure, they are released here
// directly.
DropDialog::~DropDialog() {
    if (!run.run(emptySlots))
        emptySlots();
}

// The screen rectangle is mapped to the dialog's client coordinates as two points, and its
// midpoint is returned.
POINT DropDialog::centreOf(HWND control) const {
    RECT area = {};
    GetWindowRect(control, &area);
    MapWindowPoints(HWND_DESKTOP, window(), reinterpret_cast<POINT*>(&area), 2);
    return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

// Scans the target's rectangle row by row in 2-pixel steps, 3 pixels in from each edge. It returns
// the first point that lies in no other visible child of the dialog, so a drop there reaches the
// target alone. For the dialog itself the whole client area is searched. {-1, -1} means no such
// point exists.
POINT DropDialog::pointOnlyOn(HWND target) const {
    RECT area = {};
    if (target == window()) {
        GetClientRect(window(), &area);
    } else {
        GetWindowRect(target, &area);
        MapWindowPoints(HWND_DESKTOP, window(), reinterpret_cast<POINT*>(&area), 2);
    }
    const int kMargin = 3;
    for (int y = area.top + kMargin; y < area.bottom - kMargin; y += 2) {
        for (int x = area.left + kMargin; x < area.right - kMargin; x += 2) {
            POINT point = {x, y};
            bool alone = true;
            for (HWND child = GetWindow(window(), GW_CHILD); child != nullptr && alone;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (child == target || !IsWindowVisible(child))
                    continue;
                RECT other;
                GetWindowRect(child, &other);
                MapWindowPoints(HWND_DESKTOP, window(), reinterpret_cast<POINT*>(&other), 2);
                alone = !PtInRect(&other, point);
            }
            if (alone)
                return point;
        }
    }
    return POINT{-1, -1};
}

HWND DropDialog::groupBox(const char* text) const {
    for (HWND child = GetWindow(window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // A group box is a Button window whose style type bits equal BS_GROUPBOX. The first one
        // with exactly this text is returned.
        if (windowClass(child) == "Button" && (GetWindowLongPtrA(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
            windowText(child) == text)
            return child;
    }
    return nullptr;
}

// The passphrase, the DragFinish mark and the drop counter are read before posting, so the checks
// below see only this drop. If posting fails the block is freed here; once posted, it belongs to
// the handler. False means the drop was not posted or dropsDone did not change within kDropWaitMs,
// and then nothing is checked.
bool DropDialog::drop(const std::vector<std::wstring>& paths, POINT at, bool wideNames) {
    std::string typed = text(IDC_PASSPHRASE);
    size_t mark = dragFinishMark();
    LONG before = dialog.dropsDone;
    HGLOBAL block = buildDrop(paths, at, wideNames);
    if (block == nullptr)
        return false;
    if (!PostMessageA(window(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
        GlobalFree(block);
        return false;
    }
    if (!waitUntil([&] { return dialog.dropsDone != before; }, kDropWaitMs))
        return false;

    // The HGLOBAL from buildDrop is the HDROP the handler receives, so its value identifies this
    // drop among the DragFinish records.
    CHECK_MESSAGE(dragFinishCalls(static_cast<HDROP>(block), mark) == 1, "the drop handle goes to DragFinish once");
    if (!typed.empty())
        CHECK_MESSAGE(!holdsPassphrase(workBuffStorage(), typed), "the passphrase is left in g_workBuff");
    return true;
}

bool DropDialog::setText(int id, const std::string& text) {
    return setText(item(id), text);
}

bool DropDialog::setText(HWND control, const std::string& text) {
    return sendCompleted(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool DropDialog::checked(int id) const {
    return sendWithin(item(id), BM_GETCHECK) == BST_CHECKED;
}

// Sends WM_COMMAND as the control's BN_CLICKED would arrive. Unlike chooseMode, it does not change
// the control's own state.
bool DropDialog::command(int id) {
    return sendCompleted(window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
}

bool DropDialog::chooseMode(int id) {
    // BM_CLICK is the click itself: the auto radio button takes the group's check and sends BN_CLICKED.
    return sendCompleted(item(id), BM_CLICK, 0, 0);
}

// Clears the keys with the clear command, then writes sentinel into all eight label fields. A
// later read can then tell a label written by a drop from one left alone. False if either step
// fails.
bool DropDialog::resetKeys(const char* sentinel) {
    if (!command(IDC_CLEAR_KEYS))
        return false;
    return run.run([&] {
        for (int id : {IDC_PUBLIC_NAME, IDC_PUBLIC_PATH, IDC_PUBLIC_TYPE, IDC_PUBLIC_FINGERPRINT, IDC_PRIVATE_NAME,
                       IDC_PRIVATE_PATH, IDC_PRIVATE_TYPE, IDC_PRIVATE_FINGERPRINT})
            SetWindowTextA(item(id), sentinel);
    });
}

SlotView DropDialog::publicSlot() {
    SlotView view = {};
    // The holder's state is read through run.run; the labels are read through text().
    run.run([&] { view.held = g_publicKey.isValid(); });
    view.name = text(IDC_PUBLIC_NAME);
    view.folder = text(IDC_PUBLIC_PATH);
    view.type = text(IDC_PUBLIC_TYPE);
    view.fingerprint = text(IDC_PUBLIC_FINGERPRINT);
    return view;
}

SlotView DropDialog::privateSlot() {
    SlotView view = {};
    run.run([&] { view.held = g_privateKey.isValid(); });
    view.name = text(IDC_PRIVATE_NAME);
    view.folder = text(IDC_PRIVATE_PATH);
    view.type = text(IDC_PRIVATE_TYPE);
    view.fingerprint = text(IDC_PRIVATE_FINGERPRINT);
    return view;
}

// Copies the whole capacity, not just up to the first NUL, so leftovers after the current text are
// included. No data gives an empty string.
std::string DropDialog::workBuffStorage() {
    std::string storage;
    run.run([&] {
        if (g_workBuff.getData() != nullptr)
            storage.assign(g_workBuff.getText(), static_cast<size_t>(g_workBuff.getCapacity()));
    });
    return storage;
}

std::string DropDialog::messageFilePath() {
    std::string path;
    // strnlen stops at the end of the array when it finds no NUL there.
    run.run([&] { path.assign(g_messageFilePath, strnlen(g_messageFilePath, sizeof g_messageFilePath)); });
    return path;
}

bool DropDialog::setMessageFilePath(const std::string& path) {
    // A path with no room for its NUL is refused without writing anything. The copy includes the
    // NUL.
    return path.size() < sizeof g_messageFilePath &&
           run.run([&] { std::memcpy(g_messageFilePath, path.c_str(), path.size() + 1); });
}

// Returns the boxes recorded since the previous call; boxesTaken holds how many were already
// returned.
std::vector<MessageBoxSeen> DropDialog::newBoxes() {
    std::vector<MessageBoxSeen> boxes = run.messageBoxes();
    std::vector<MessageBoxSeen> fresh(boxes.begin() + static_cast<std::ptrdiff_t>(boxesTaken), boxes.end());
    boxesTaken = boxes.size();
    return fresh;
}

// --- Key display -------------------------------------------------------------------------------------------

std::string kindOf(const std::string& typeText) {
    // The text before the first comma: "ECC, curve: prime256v1" gives "ECC". A text without a
    // comma comes back whole.
    return typeText.substr(0, typeText.find(','));
}

std::string shownFingerprint(const std::string& fingerprint) {
    // The form the dialog shows: a 59-character SHA-1 fingerprint becomes 30 characters, CR LF,
    // then 29. Up to 30 characters stay on one line.
    return fingerprint.size() <= 30 ? fingerprint : fingerprint.substr(0, 30) + "\r\n" + fingerprint.substr(30);
}

// An empty kind means that slot holds no key. For a private X25519 key and no public key,
// IDC_CLEAR_KEYS must be enabled, while IDC_SIGN, IDC_VERIFY, IDC_DIGEST and IDC_PADDING must not.
void checkEnableRules(DropDialog& main, const std::string& publicKind, const std::string& privateKind) {
    bool havePublic = !publicKind.empty();
    bool havePrivate = !privateKind.empty();
    CHECK(main.enabled(IDC_CLEAR_KEYS) == (havePublic || havePrivate));
    CHECK(main.enabled(IDC_SIGN) == (havePrivate && !isAgreementOnly(privateKind)));
    CHECK(main.enabled(IDC_VERIFY) == (havePublic && !isAgreementOnly(publicKind)));
    CHECK(main.enabled(IDC_DIGEST) == (isStreaming(publicKind) || isStreaming(privateKind)));
    CHECK(main.enabled(IDC_PADDING) == (publicKind == "RSA" || privateKind == "RSA"));
}

// Any value other than kIconMatch and kIconMismatch expects all three hidden. The mismatch text
// follows the mismatch icon.
void checkIcons(DropDialog& main, MatchIcons expected) {
    CHECK(main.visible(IDC_ICON_MATCH) == (expected == kIconMatch));
    CHECK(main.visible(IDC_ICON_MISMATCH) == (expected == kIconMismatch));
    CHECK(main.visible(IDC_KEY_MISMATCH) == (expected == kIconMismatch));
}

// --- The fixtures' table -----------------------------------------------------------------------------------

const std::vector<KeyExpectation>& keyExpectations() {
    // The table is read from expect.tsv once. read is set before parsing, so an unreadable file is
    // not tried again and every later call returns the same rows.
    static std::vector<KeyExpectation> rows;
    static bool read = false;
    if (read)
        return rows;
    read = true;
    rows = parseExpectTable(fileBytes(g_keyFixtureDir + L"\\expect.tsv"));
    return rows;
}
