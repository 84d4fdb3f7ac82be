// The main dialog driven as a user drives it, for the sign and verify tests: keys, drops, clicks, boxes and the balloon.
#pragma once

#include "tests/window/main_dialog_fixture.h"

#include <openssl/evp.h>

#include <string>
#include <vector>

// The work folder that the driver script prepared (keys, messages, openssl's signatures): an
// absolute Windows path ending in a backslash. Set by main from the command line.
extern std::string g_workDir;

// A file of the work folder by its name there ("keys\\rsa2048.pem").
std::string workPath(const std::string& name);
// A whole file's bytes; `ok` (when given) tells whether it could be read.
std::string readFileBytes(const std::string& path, bool* ok = nullptr);
bool writeFileBytes(const std::string& path, const std::string& bytes);

// Keys read from PEM files with libcrypto: the caller frees them. Null when the file is unreadable.
EVP_PKEY* readPrivateKeyPem(const std::string& path);
EVP_PKEY* readPublicKeyPem(const std::string& path);

// A key of the work folder's keys\ (private "NAME.pem", public "NAME.pub.pem"), read once per run.
EVP_PKEY* workPrivateKey(const std::string& name);
EVP_PKEY* workPublicKey(const std::string& name);

enum MessageMode { kDataMode, kFileMode };
enum SignatureEncoding { kBase64, kHex };

// What the dialog thread shows as the input balloon: its visible tooltip windows.
struct BalloonSeen {
    int count = 0;           // visible tooltips_class32 windows of the dialog thread
    HWND tip = nullptr;      // the first of them
    HWND toolWindow = nullptr; // its one tool's window (the field pointed at)
    HWND toolParent = nullptr; // the window the tool was registered with
    std::string text;        // the tool's text
    bool balloonShape = false; // TTS_BALLOON in the tip's style
};

// The main dialog with the balloon preference on, as the program starts for a user who has not
// switched balloon tips off. The balloon is removed before the dialog ends.
class SigningDialog : public MainDialogRun {
public:
    SigningDialog();
    ~SigningDialog();

    // Puts keys into the slots on the dialog thread (a null key empties the slot) and refreshes the
    // key display, as a successful key drop does.
    bool setKeys(EVP_PKEY* privateKey, EVP_PKEY* publicKey);

    // Posts a WM_DROPFILES built as the shell builds it (ANSI paths, `point` in the dialog's client
    // coordinates) and lets the dialog handle it.
    bool dropFiles(POINT point, const std::vector<std::string>& paths);
    POINT centreOf(int id);
    // A point of the private key's group box with no control under it.
    POINT keyArea();

    // BM_CLICK on a button, waiting up to `timeoutMs` for its command (message boxes included) to end.
    bool click(int id, DWORD timeoutMs = kWaitMs);
    bool setText(int id, const std::string& text);
    std::string text(int id) { return windowText(item(id)); }
    bool checked(int id) { return sendWithin(item(id), BM_GETCHECK) == BST_CHECKED; }
    bool enabled(int id) { return IsWindowEnabled(item(id)) != FALSE; }
    int selection(int id) { return static_cast<int>(sendWithin(item(id), CB_GETCURSEL)); }

    // Picks the list items (an index of -1 leaves that list alone), the encoding and the mode, each
    // through its control.
    bool choose(int digestIndex, int paddingIndex);
    bool setEncoding(SignatureEncoding encoding);
    bool setMode(MessageMode mode);

    // "Sign" and "Verify", waiting up to `timeoutMs` for them.
    bool sign(DWORD timeoutMs = kWaitMs) { return click(IDC_SIGN, timeoutMs); }
    bool verify(DWORD timeoutMs = kWaitMs) { return click(IDC_VERIFY, timeoutMs); }

    // The message boxes shown since the last call ("caption: text" each, one per line), "" for none;
    // a box with an owner window, or with an icon other than information for "Verification succeeded !"
    // and error for every other caption, carries a note in brackets after its text.
    std::string newBoxes();

    BalloonSeen balloon();

private:
    size_t boxesTaken = 0;
};

// The verdict boxes as newBoxes reports them.
extern const char kDataMatch[];
extern const char kDataMismatch[];
extern const char kFileMatch[];
extern const char kFileMismatch[];
