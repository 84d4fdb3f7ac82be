// The sign and verify tests' dialog driver: key slots, shell-style drops, clicks, message boxes and the balloon.
#include "signing_dialog.h"

#include "ui/input_balloon.h"

#include <commctrl.h>

#include <openssl/pem.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

// Full path of the work folder, always ending in a backslash, so workPath can just append a
// relative name such as "keys\\rsa2048.pem".
std::string g_workDir;

// Whole lines as newBoxes reports them: caption, ": ", box text, then the "\n" that newBoxes adds,
// so the Data-mode box text itself ends in a newline and the File-mode text does not.
const char kDataMatch[] = "Verification succeeded !: Signature matches data\n\n";
const char kDataMismatch[] = "Verification failed !: Signature does NOT match data\nor an error has occured :-(\n";
const char kFileMatch[] = "Verification succeeded !: Signature matches data\n";
const char kFileMismatch[] = "Verification failed !: Signature does NOT match data\n";

std::string workPath(const std::string& name) { return g_workDir + name; }

std::string readFileBytes(const std::string& path, bool* ok) {
    // The bytes are pulled through the buffer, so the stream's own flags only record whether the
    // file opened: a missing file gives "" with ok false, an empty file gives "" with ok true.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (ok != nullptr)
        *ok = in.good() || in.eof();
    return bytes.str();
}

bool writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

EVP_PKEY* readPrivateKeyPem(const std::string& path) {
    BIO* in = BIO_new_file(path.c_str(), "rb");
    // A file that cannot be opened or parsed yields null; BIO_free accepts the null left by a
    // failed open.
    EVP_PKEY* key = in != nullptr ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, const_cast<char*>("")) : nullptr;
    BIO_free(in);
    return key;
}

EVP_PKEY* readPublicKeyPem(const std::string& path) {
    BIO* in = BIO_new_file(path.c_str(), "rb");
    EVP_PKEY* key = in != nullptr ? PEM_read_bio_PUBKEY(in, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(in);
    return key;
}

namespace {

// The work folder's keys, read once and freed at exit.
class KeyCache {
public:
    ~KeyCache() {
        for (auto& entry : keys)
            EVP_PKEY_free(entry.second);
    }
    // Results are cached by file name, a null from a failed read included, so a bad key file is
    // read once and then stays null; callers never free what they get.
    EVP_PKEY* get(const std::string& file, bool isPrivate) {
        auto found = keys.find(file);
        if (found != keys.end())
            return found->second;
        std::string path = workPath("keys\\" + file);
        EVP_PKEY* key = isPrivate ? readPrivateKeyPem(path) : readPublicKeyPem(path);
        keys[file] = key;
        return key;
    }

private:
    std::map<std::string, EVP_PKEY*> keys;
};

// A function-local static, built on first use and destroyed at exit, which frees every cached key.
KeyCache& keyCache() {
    static KeyCache cache;
    return cache;
}

// The block that the shell hands over with WM_DROPFILES (DROPFILES of shlobj.h, whose wincrypt.h
// clashes with libcrypto's names): the offset of the names, the drop point and two flags.
struct DropBlock {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

struct TipSearch {
    std::vector<HWND> tips;
};

BOOL CALLBACK collectTips(HWND window, LPARAM param) {
    if (windowClass(window) == TOOLTIPS_CLASSA && IsWindowVisible(window))
        reinterpret_cast<TipSearch*>(param)->tips.push_back(window);
    return TRUE;
}

} // namespace

EVP_PKEY* workPrivateKey(const std::string& name) { return keyCache().get(name + ".pem", true); }
EVP_PKEY* workPublicKey(const std::string& name) { return keyCache().get(name + ".pub.pem", false); }

SigningDialog::SigningDialog() {
    if (window() != nullptr)
        run.run([] { g_balloonStyle = true; });
}

SigningDialog::~SigningDialog() {
    // The dialog's end does not remove a balloon; its hooks would outlive the thread.
    run.run([] { dismissInputBalloon(); });
}

bool SigningDialog::setKeys(EVP_PKEY* privateKey, EVP_PKEY* publicKey) {
    // Runs on the dialog's thread; a null key releases its slot instead of assigning, and the key
    // display is refreshed either way.
    return run.run([&] {
        if (privateKey != nullptr)
            g_privateKey.assign(privateKey);
        else
            g_privateKey.release();
        if (publicKey != nullptr)
            g_publicKey.assign(publicKey);
        else
            g_publicKey.release();
        dialog.refreshKeyDisplay();
    });
}

bool SigningDialog::dropFiles(POINT point, const std::vector<std::string>& paths) {
    // Each path is ended by a NUL and the list by one more, e.g. {"a.pem", "b.pem"} becomes
    // "a.pem\0b.pem\0\0".
    std::string names;
    for (const std::string& path : paths)
        names += path + '\0';
    names += '\0';
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DropBlock) + names.size());
    if (block == nullptr)
        return false;
    DropBlock* drop = static_cast<DropBlock*>(GlobalLock(block));
    // The names sit directly after the header, and fWide FALSE marks them as ANSI, which matches
    // the narrow strings built above.
    drop->pFiles = sizeof(DropBlock);
    drop->pt = point;
    drop->fNC = FALSE;
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DropBlock), names.data(), names.size());
    GlobalUnlock(block);
    // Only a failed post leaves the block with us to free; once posted it is left to the receiving
    // window.
    if (!PostMessageA(window(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
        GlobalFree(block);
        return false;
    }
    return settle();
}

// GetWindowRect gives screen coordinates, so the midpoint is moved into the dialog's client area,
// where a drop point with fNC FALSE is taken; a control from x 100 to 300 gives x 200 before the
// conversion.
POINT SigningDialog::centreOf(int id) {
    RECT area = {};
    GetWindowRect(item(id), &area);
    POINT centre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ScreenToClient(window(), &centre);
    return centre;
}

POINT SigningDialog::keyArea() {
    RECT units = {10, 110, 11, 111}; // inside " Private key : ", left of every label
    // Dialog units become pixels on the dialog's own thread; only the top-left corner is used.
    run.run([&] { MapDialogRect(window(), &units); });
    return POINT{units.left, units.top};
}

bool SigningDialog::click(int id, DWORD timeoutMs) {
    DWORD_PTR result = 0;
    // Zero means the click was not processed within timeoutMs or the send failed; success means
    // the button's handler has returned.
    return SendMessageTimeoutA(item(id), BM_CLICK, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

bool SigningDialog::setText(int id, const std::string& text) {
    return SendMessageTimeoutA(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, kWaitMs,
                               nullptr) != 0;
}

// CB_SETCURSEL returns the new index or CB_ERR, so an index past the list's end fails the
// comparison; -1 leaves that list untouched.
bool SigningDialog::choose(int digestIndex, int paddingIndex) {
    if (digestIndex >= 0 && sendWithin(item(IDC_DIGEST), CB_SETCURSEL, digestIndex) != digestIndex)
        return false;
    if (paddingIndex >= 0 && sendWithin(item(IDC_PADDING), CB_SETCURSEL, paddingIndex) != paddingIndex)
        return false;
    return true;
}

bool SigningDialog::setEncoding(SignatureEncoding encoding) {
    int id = encoding == kBase64 ? IDC_ENCODING_B64 : IDC_ENCODING_HEX;
    // The clicked button must be checked and its partner cleared.
    return click(id) && checked(id) && !checked(encoding == kBase64 ? IDC_ENCODING_HEX : IDC_ENCODING_B64);
}

bool SigningDialog::setMode(MessageMode mode) {
    int id = mode == kDataMode ? IDC_MODE_DATA : IDC_MODE_FILE;
    return click(id) && checked(id);
}

// boxesTaken makes each call report only boxes seen since the previous call, one line per box.
std::string SigningDialog::newBoxes() {
    std::vector<MessageBoxSeen> boxes = run.messageBoxes();
    std::string report;
    for (size_t i = boxesTaken; i < boxes.size(); ++i) {
        // Every box of the sign and verify flows has no owner, and the information icon only for success.
        bool success = boxes[i].caption == "Verification succeeded !";
        // The shared system icons come back as the same handle each time, so a plain handle
        // comparison tells whether the box used the expected icon.
        HICON icon = LoadIconA(nullptr, success ? IDI_INFORMATION : IDI_ERROR);
        report += boxes[i].caption + ": " + boxes[i].text;
        if (boxes[i].owner != nullptr)
            report += " [owned by a window]";
        if (boxes[i].icon != icon)
            report += success ? " [not the information icon]" : " [not the error icon]";
        report += "\n";
    }
    boxesTaken = boxes.size();
    return report;
}

BalloonSeen SigningDialog::balloon() {
    BalloonSeen seen;
    TipSearch search;
    // Only visible tooltip windows of the dialog's thread are counted; the details come from the
    // first one found.
    EnumThreadWindows(run.threadId(), collectTips, reinterpret_cast<LPARAM>(&search));
    seen.count = static_cast<int>(search.tips.size());
    if (search.tips.empty())
        return seen;
    seen.tip = search.tips.front();
    seen.balloonShape = (GetWindowLongPtrA(seen.tip, GWL_STYLE) & TTS_BALLOON) != 0;
    char text[256] = {};
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    // Index 0 asks for the tool's first entry; its text lands in the 256-byte buffer, and the
    // fields stay empty if the tip answers nothing.
    if (sendWithin(seen.tip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool))) {
        seen.toolWindow = (tool.uFlags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(tool.uId) : nullptr;
        seen.toolParent = tool.hwnd;
        seen.text = text;
    }
    return seen;
}
