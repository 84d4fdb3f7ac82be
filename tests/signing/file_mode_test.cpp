// File mode through the main dialog: chunk-edge sizes, files of 3 and 4+ GiB, unopenable paths, and a read that fails part-way.
#include "signing_dialog.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

const int kSha256 = 2;
const int kSha384 = 3;
const int kPkcs1 = 0;
const DWORD kBigFileWaitMs = 300000;

// A main dialog in File mode with the RSA key pair (SHA-256, PKCS#1) in the slots.
struct FileModeDialog : SigningDialog {
    FileModeDialog() {
        ready = window() != nullptr && setKeys(workPrivateKey("rsa2048"), workPublicKey("rsa2048")) &&
                choose(kSha256, kPkcs1) && setMode(kFileMode);
    }
    // The path as a drop on the message field in File mode leaves it: shown, not read.
    bool pointAt(const std::string& path) {
        return dropFiles(centreOf(IDC_MESSAGE), {path}) && text(IDC_MESSAGE) == path;
    }
    bool ready = false;
};

// The server end of a byte-mode named pipe that the dialog opens as its "file". It writes its
// bytes, waits until the reader has taken them all, then either writes `tail` and closes, or
// closes with nothing more, so that the reader's next ReadFile fails.
class PipeFile {
public:
    PipeFile(std::string bytes, std::string tail, bool breakAfterBytes)
        : bytes(std::move(bytes)), tail(std::move(tail)), breakAfterBytes(breakAfterBytes) {
        name = "\\\\.\\pipe\\quillmark-signing-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(++serial);
        pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 20, 0, 0,
                                nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            thread = CreateThread(nullptr, 0, serve, this, 0, nullptr);
    }
    ~PipeFile() {
        if (thread == nullptr)
            return;
        // A server still waiting for a reader that never came gets one that goes away at once.
        if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) {
            HANDLE reader = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (reader != INVALID_HANDLE_VALUE)
                CloseHandle(reader);
        }
        WaitForSingleObject(thread, kWaitMs);
        CloseHandle(thread);
    }
    bool ready() const { return thread != nullptr; }
    bool served() const { return thread != nullptr && WaitForSingleObject(thread, kWaitMs) == WAIT_OBJECT_0 && ok; }

    std::string name;

private:
    static DWORD WINAPI serve(void* param) {
        PipeFile* self = static_cast<PipeFile*>(param);
        BOOL connected = ConnectNamedPipe(self->pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
        DWORD written = 0;
        self->ok = connected && WriteFile(self->pipe, self->bytes.data(), static_cast<DWORD>(self->bytes.size()),
                                          &written, nullptr) &&
                   written == self->bytes.size() && FlushFileBuffers(self->pipe); // returns once all was read
        if (self->ok && !self->breakAfterBytes) {
            self->ok = WriteFile(self->pipe, self->tail.data(), static_cast<DWORD>(self->tail.size()), &written,
                                 nullptr) != FALSE;
            FlushFileBuffers(self->pipe); // the reader may be gone already once it has the short piece
        }
        CloseHandle(self->pipe);
        self->pipe = INVALID_HANDLE_VALUE;
        return 0;
    }

    static int serial;
    std::string bytes, tail;
    bool breakAfterBytes;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE thread = nullptr;
    volatile bool ok = false;
};

int PipeFile::serial = 0;

} // namespace

TEST_CASE("File mode at the chunk edges signs and verifies exactly the file's bytes") {
    // openssl's RSA PKCS#1 signature is deterministic: ours must be the very same text.
    for (const char* size : {"0", "10240", "10241", "30720"}) {
        INFO((std::string("a file of ") + size + " bytes"));
        std::string file = workPath(std::string("sizes\\") + size + ".bin");
        FileModeDialog main;
        REQUIRE(main.ready);
        REQUIRE(main.pointAt(file));
        REQUIRE(main.setEncoding(kHex));
        REQUIRE(main.sign());
        CHECK(main.newBoxes() == "");
        CHECK(main.text(IDC_SIGNATURE) == readFileBytes(workPath(std::string("sizes\\") + size + ".rsa.hex")));
        REQUIRE(main.verify());
        CHECK(main.newBoxes() == kFileMatch);

        // openssl's ECDSA signature in Base64 over the same file.
        REQUIRE(main.setKeys(workPrivateKey("ecp384"), workPublicKey("ecp384")));
        REQUIRE(main.choose(kSha384, -1));
        REQUIRE(main.setEncoding(kBase64));
        REQUIRE(main.setText(IDC_SIGNATURE, readFileBytes(workPath(std::string("sizes\\") + size + ".ec.b64"))));
        REQUIRE(main.verify());
        CHECK(main.newBoxes() == kFileMatch);
    }
}

TEST_CASE("File mode over sparse files of 3 GiB and of more than 4 GiB") {
    for (const char* size : {"3221225472", "4294977537"}) {
        std::string file = workPath(std::string("big\\") + size + ".bin");
        bool haveExpected = false;
        std::string expected = readFileBytes(workPath(std::string("big\\") + size + ".hex"), &haveExpected);
        if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES || !haveExpected) {
            MESSAGE((std::string("no ") + size + "-byte file from the driver: case left out"));
            continue;
        }
        INFO((std::string("a sparse file of ") + size + " bytes"));
        FileModeDialog main;
        REQUIRE(main.ready);
        REQUIRE(main.pointAt(file));
        REQUIRE(main.setEncoding(kHex));
        REQUIRE(main.sign(kBigFileWaitMs));
        CHECK(main.newBoxes() == "");
        CHECK(main.text(IDC_SIGNATURE) == expected);
    }
}

TEST_CASE("a read that fails part-way ends in a failure, never in a signature or verdict over the bytes read") {
    const std::string firstChunk(10240, 'q');
    // Control: the same pipe that ends cleanly after a short piece is read whole, and what was
    // signed is exactly its 10245 bytes.
    {
        FileModeDialog main;
        REQUIRE(main.ready);
        PipeFile pipe(firstChunk, "qqqqq", false);
        REQUIRE(pipe.ready());
        REQUIRE(main.pointAt(pipe.name));
        REQUIRE(main.sign());
        CHECK(pipe.served());
        CHECK(main.newBoxes() == "");
        std::string signature = main.text(IDC_SIGNATURE);
        REQUIRE(!signature.empty());
        REQUIRE(main.setMode(kDataMode));
        REQUIRE(main.setText(IDC_MESSAGE, firstChunk + "qqqqq"));
        REQUIRE(main.setText(IDC_SIGNATURE, signature));
        REQUIRE(main.verify());
        CHECK(main.newBoxes() == kDataMatch);
    }
    struct BrokenCase {
        const char* name;
        bool signing;
        const char* boxes;
    };
    const BrokenCase cases[] = {
        {"Sign", true, "Signature failed !: Cannot read file\n"},
        {"Verify", false, "Verification error !: Cannot read file\n"},
    };
    for (const BrokenCase& item : cases) {
        INFO(std::string(item.name));
        FileModeDialog main;
        REQUIRE(main.ready);
        // A signature of the first chunk alone: what a loop that kept the bytes read would accept.
        REQUIRE(main.setMode(kDataMode));
        REQUIRE(main.setText(IDC_MESSAGE, firstChunk));
        REQUIRE(main.sign());
        std::string partSignature = main.text(IDC_SIGNATURE);
        REQUIRE(!partSignature.empty());
        REQUIRE(main.setMode(kFileMode));

        PipeFile pipe(firstChunk, "", true);
        REQUIRE(pipe.ready());
        REQUIRE(main.pointAt(pipe.name));
        REQUIRE(main.setText(IDC_SIGNATURE, item.signing ? "left over" : partSignature));
        REQUIRE(item.signing ? main.sign() : main.verify());
        CHECK(pipe.served());
        CHECK(main.newBoxes() == item.boxes);
        if (item.signing)
            CHECK(main.text(IDC_SIGNATURE) == "");
    }
}

TEST_CASE("a file that cannot be opened gives the ERROR ! box, for Sign and for Verify") {
    std::string held = workPath("sizes\\10241.bin");
    struct OpenCase {
        const char* name;
        std::string path;
        bool holdOpen;
    };
    const OpenCase cases[] = {
        {"a missing file", workPath("no such file.bin"), false},
        {"a file held open elsewhere without sharing", held, true},
        {"a folder", workPath("sizes"), false},
        {"a folder named with a trailing backslash", workPath("sizes\\"), false},
    };
    for (const OpenCase& item : cases) {
        INFO(std::string(item.name));
        HANDLE holder = item.holdOpen ? CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                      : nullptr;
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        FileModeDialog main;
        REQUIRE(main.ready);
        REQUIRE(main.pointAt(item.path));
        REQUIRE(main.setText(IDC_SIGNATURE, "left over"));
        REQUIRE(main.sign());
        CHECK(main.newBoxes() == "ERROR !: Cannot open file\n");
        CHECK(main.text(IDC_SIGNATURE) == "");
        REQUIRE(main.setText(IDC_SIGNATURE, readFileBytes(workPath("sizes\\10241.ec.b64"))));
        REQUIRE(main.verify());
        CHECK(main.newBoxes() == "ERROR !: Cannot open file\n");
        if (holder != nullptr)
            CloseHandle(holder);
    }
    // Once the other handle is closed, the same file signs.
    FileModeDialog main;
    REQUIRE(main.ready);
    REQUIRE(main.pointAt(held));
    REQUIRE(main.setEncoding(kHex));
    REQUIRE(main.sign());
    CHECK(main.newBoxes() == "");
    CHECK(main.text(IDC_SIGNATURE) == readFileBytes(workPath("sizes\\10241.rsa.hex")));
}
