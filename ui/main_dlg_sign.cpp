// MainDlg's sign and verify operations, in Data mode (the field's text) and File mode (the file it names).
#include "main_dlg.h"

#include "../app/globals.h"
#include "../shared/codecs.h"
#include "../shared/file_stream.h"
#include "control_text.h"
#include "input_balloon.h"
#include "wait_cursor.h"

#include <openssl/err.h>

namespace {

const char kSignatureFailed[] = "Signature failed !";
const char kVerificationError[] = "Verification error !";
const char kVerificationFailed[] = "Verification failed !";
const char kVerificationSucceeded[] = "Verification succeeded !";
const char kUnsupported[] = "Unsupported operation !";
const char kError[] = "ERROR !";
const char kCannotReadFile[] = "Cannot read file";

// The box has no owner window, and MB_OK is always added to the given icon.
void showBox(const char* text, const char* caption, UINT icon) {
    MessageBoxA(nullptr, text, caption, icon | MB_OK);
}

// Shows libcrypto's queued errors (possibly none) under the given caption, emptying the queue.
void showErrorQueue(const char* caption) {
    // The error text replaces whatever g_workBuff held before, such as the message text.
    collectErrorText(g_workBuff);
    showBox(g_workBuff.hasContent() ? g_workBuff.getText() : "", caption, MB_ICONERROR);
}

} // namespace

bool MainDlg::isChecked(HWND button) const {
    // Only BST_CHECKED counts, so an indeterminate state reads as unchecked.
    return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

const EVP_MD* MainDlg::chosenDigest() const {
    // An index outside the table, such as -1 from a disabled list, yields nullptr instead of a
    // table entry.
    return digestIndex >= 0 && digestIndex < kDigestChoices ? g_digestTable[digestIndex] : nullptr;
}

int MainDlg::chosenPadding() const {
    return paddingIndex >= 0 && paddingIndex < kPaddingChoices ? g_paddingTable[paddingIndex] : 0;
}

void MainDlg::readSelections() {
    // A disabled list is recorded as -1, so the chosen digest becomes nullptr and the chosen
    // padding becomes 0.
    digestIndex = IsWindowEnabled(digestList) ? static_cast<int>(SendMessageA(digestList, CB_GETCURSEL, 0, 0)) : -1;
    paddingIndex = IsWindowEnabled(paddingList) ? static_cast<int>(SendMessageA(paddingList, CB_GETCURSEL, 0, 0)) : -1;
}

void MainDlg::readSignatureField(AutoBuff& out) {
    getWindowTextInto(signature, out);
    bool base64 = isChecked(encodingB64);
    // The text is decoded into the same storage it is read from. For example, hex "0aFF" keeps 4
    // characters and decodes to 2 bytes, so the length becomes 2.
    int cleaned = base64 ? out.keepBase64Chars() : out.keepHexDigits();
    // When no encoding characters are left, or there is no storage, the cleaned text is returned
    // undecoded.
    if (out.getData() == nullptr || cleaned < 1)
        return;
    unsigned char* storage = out.getData();
    const char* text = reinterpret_cast<const char*>(storage);
    int decoded = base64 ? base64Decode(storage, out.getCapacity(), text, out.getLength())
                         : hexDecode(storage, out.getCapacity(), text, out.getLength());
    if (decoded >= 0 && decoded <= out.getCapacity())
        out.setLen(decoded);
    out.terminate();
}

void MainDlg::showSignature(const AutoBuff& rawSignature) {
    // The raw bytes are encoded into g_workBuff, replacing its contents, using the encoding
    // selected by the radio buttons.
    if (isChecked(encodingB64))
        encodeBase64Into(g_workBuff, rawSignature);
    else
        encodeHexInto(g_workBuff, rawSignature);
    setWindowTextFrom(signature, g_workBuff);
}

void MainDlg::signData() {
    AutoBuff rawSignature;
    // The signature field is cleared first, so a failed or skipped signing never leaves an old
    // signature on screen.
    SetWindowTextA(signature, "");
    getWindowTextInto(message, g_workBuff);
    if (!g_workBuff.hasContent())
        return;
    g_digestCtx.reset();

    bool signedOk = false;
    // Streaming key kinds use init, update and final with the chosen digest and padding; other
    // kinds take the one-shot call with no digest.
    if (isStreamingKind(g_privateKey.baseId())) {
        g_digestCtx.md = chosenDigest();
        signedOk = g_digestCtx.signInit(g_privateKey, chosenPadding()) &&
                   EVP_DigestSignUpdate(g_digestCtx.mdCtx, g_workBuff.getData(),
                                        static_cast<size_t>(g_workBuff.getLength())) == 1 &&
                   g_digestCtx.signFinal(rawSignature);
    } else {
        g_digestCtx.md = nullptr;
        if (g_digestCtx.mdCtx != nullptr &&
            EVP_DigestSignInit(g_digestCtx.mdCtx, nullptr, nullptr, nullptr, g_privateKey.get()) == 1) {
            size_t size = 0;
            // The first call passes no output and only sets size. One byte is added for the
            // terminator, then the second call signs and sets size to the actual signature length.
            EVP_DigestSign(g_digestCtx.mdCtx, nullptr, &size, nullptr, 0);
            signedOk = size < static_cast<size_t>(rawSignature.getSizeLimit()) &&
                       rawSignature.resize(static_cast<int>(size) + 1, true) &&
                       EVP_DigestSign(g_digestCtx.mdCtx, rawSignature.getData(), &size, g_workBuff.getData(),
                                      static_cast<size_t>(g_workBuff.getLength())) == 1 &&
                       size <= static_cast<size_t>(rawSignature.getCapacity()) &&
                       rawSignature.setLen(static_cast<int>(size)) && rawSignature.terminate();
        }
    }

    if (signedOk)
        showSignature(rawSignature);
    else
        showErrorQueue(kSignatureFailed);
}

// The signature is checked before the message, and a balloon marks the first empty field. On
// success, g_workBuff holds the message text.
bool MainDlg::readVerifyInputs(AutoBuff& rawSignature) {
    readSignatureField(rawSignature);
    if (!rawSignature.hasContent()) {
        showInputBalloon(signature);
        return false;
    }
    getWindowTextInto(message, g_workBuff);
    if (!g_workBuff.hasContent()) {
        showInputBalloon(message);
        return false;
    }
    return true;
}

void MainDlg::verifyData() {
    AutoBuff rawSignature;
    if (!readVerifyInputs(rawSignature))
        return;
    g_digestCtx.reset();
    // Each verification starts with an empty error queue.
    ERR_clear_error();

    const unsigned char* data = g_workBuff.getData();
    size_t dataLength = static_cast<size_t>(g_workBuff.getLength());
    const unsigned char* sig = rawSignature.getData();
    size_t sigLength = static_cast<size_t>(rawSignature.getLength());
    bool verdict = false;
    if (isStreamingKind(g_publicKey.baseId())) {
        g_digestCtx.md = chosenDigest();
        verdict = g_digestCtx.verifyInit(g_publicKey, chosenPadding()) &&
                  EVP_DigestVerifyUpdate(g_digestCtx.mdCtx, data, dataLength) == 1 &&
                  EVP_DigestVerifyFinal(g_digestCtx.mdCtx, sig, sigLength) == 1;
    } else {
        g_digestCtx.md = nullptr;
        verdict = g_digestCtx.mdCtx != nullptr &&
                  EVP_DigestVerifyInit(g_digestCtx.mdCtx, nullptr, nullptr, nullptr, g_publicKey.get()) == 1 &&
                  EVP_DigestVerify(g_digestCtx.mdCtx, sig, sigLength, data, dataLength) == 1;
    }

    // A false verdict covers both a mismatch and any failed call, which is why the message
    // mentions both.
    if (verdict)
        showBox("Signature matches data\n", kVerificationSucceeded, MB_ICONINFORMATION);
    else
        showBox("Signature does NOT match data\nor an error has occured :-(", kVerificationFailed, MB_ICONERROR);
}

bool MainDlg::openFileForStreaming(HANDLE& file) {
    // The path is read from g_workBuff, which holds the message field's text, and the file is
    // opened with no sharing. After this, g_workBuff is used as the chunk buffer.
    file = CreateFileA(g_workBuff.getText(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showBox("Cannot open file", kError, MB_ICONERROR);
        return false;
    }
    if (g_workBuff.getCapacity() < kFileChunkSize && !g_workBuff.resize(kFileChunkSize, false)) {
        showBox("Memory allocation failed", kError, MB_ICONERROR);
        // On failure the handle is closed here; on success the caller owns it, and
        // streamOpenedFile closes it.
        CloseHandle(file);
        return false;
    }
    return true;
}

FileStreamResult MainDlg::streamOpenedFile(HANDLE file, bool signing) {
    // The file handle is closed on every path. On success the context stays open for the caller's
    // final sign or verify step.
    g_digestCtx.reset();
    g_digestCtx.md = chosenDigest();
    WaitCursor cursor;
    bool initialized = signing ? g_digestCtx.signInit(g_privateKey, chosenPadding())
                               : g_digestCtx.verifyInit(g_publicKey, chosenPadding());
    // A failed read ends in a failure: a signature or verdict over part of a file would pass for
    // one over all of it.
    FileStreamResult streamed = initialized
                                    ? streamFileThrough(file, g_digestCtx.mdCtx, signing, g_workBuff.getData())
                                    : kFileContextFailed;
    cursor.restore();
    CloseHandle(file);
    return streamed;
}

void MainDlg::signFile() {
    SetWindowTextA(signature, "");
    getWindowTextInto(message, g_workBuff);
    if (!g_workBuff.hasContent())
        return;
    // A file is fed to the context in chunks, so only streaming key kinds can sign a file.
    if (!isStreamingKind(g_privateKey.baseId())) {
        showBox("The private key does NOT support 'streaming' signature.", kUnsupported, MB_ICONERROR);
        return;
    }
    AutoBuff rawSignature;
    HANDLE file;
    if (!openFileForStreaming(file))
        return;

    FileStreamResult streamed = streamOpenedFile(file, true);
    // signFinal runs only after the whole file has been streamed; a read failure gets its own
    // message, and every other failure shows the error queue.
    if (streamed == kFileStreamed && g_digestCtx.signFinal(rawSignature))
        showSignature(rawSignature);
    else if (streamed == kFileReadFailed)
        showBox(kCannotReadFile, kSignatureFailed, MB_ICONERROR);
    else
        showErrorQueue(kSignatureFailed);
}

void MainDlg::verifyFile() {
    // The key kind is checked before any input is read. readVerifyInputs leaves the path in
    // g_workBuff for openFileForStreaming.
    if (!isStreamingKind(g_publicKey.baseId())) {
        showBox("The public key does NOT support 'streaming' signature.", kUnsupported, MB_ICONERROR);
        return;
    }
    AutoBuff rawSignature;
    if (!readVerifyInputs(rawSignature))
        return;
    HANDLE file;
    if (!openFileForStreaming(file))
        return;

    FileStreamResult streamed = streamOpenedFile(file, false);
    if (streamed != kFileStreamed) {
        if (streamed == kFileReadFailed)
            showBox(kCannotReadFile, kVerificationError, MB_ICONERROR);
        else
            showErrorQueue(kVerificationError);
        return;
    }
    // The signature is checked only once the whole file has passed through the context.
    if (EVP_DigestVerifyFinal(g_digestCtx.mdCtx, rawSignature.getData(),
                              static_cast<size_t>(rawSignature.getLength())) == 1)
        showBox("Signature matches data", kVerificationSucceeded, MB_ICONINFORMATION);
    else
        showBox("Signature does NOT match data", kVerificationFailed, MB_ICONERROR);
}
