// Key files dropped on the key area: every fixture, names and folders, two files at once, bad files.
#include "drop_support.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a label that no drop wrote keeps showing.
const char kSentinel[] = "(untouched)";

// A passphrase that the loader changes (blanks to trim or fold) opens other files than the table says;
// those rows are the passphrase tests' business.
bool changedByNormalising(const std::string& passphrase) {
    return normalisedPassphrase(passphrase) != passphrase;
}

// The type text and fingerprint of a fixture key kind ("rsa2048"), from its public key's row.
KeyExpectation keyOf(const std::string& kind) {
    for (const KeyExpectation& row : keyExpectations())
        if (row.file == kind + ".pub.pem")
            return row;
    return KeyExpectation{0, kind, "", "none", "(no such key)", "(no such key)"};
}

// A slot that the drop filled from `path` with `key`, or (key null) one that it left as "Clear keys"
// and the sentinel labels had it.
void checkSlot(const SlotView& view, const char* slot, const KeyExpectation* key, const std::wstring& path) {
    INFO(std::string(slot) << " slot");
    if (key != nullptr) {
        CHECK(view.held);
        CHECK(view.name == nameOf(path));
        CHECK(view.folder == folderOf(path));
        CHECK(view.type == key->type);
        CHECK(view.fingerprint == shownFingerprint(key->fingerprint));
    } else {
        CHECK_FALSE(view.held);
        CHECK(view.name == kSentinel);
        CHECK(view.folder == kSentinel);
        CHECK(view.type == kSentinel);
        CHECK(view.fingerprint == kSentinel);
    }
}

std::string escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
}

std::string oneLine(std::string text) {
    size_t lineBreak = text.find("\r\n");
    return lineBreak == std::string::npos ? text : text.erase(lineBreak, 2);
}

std::string landing(const SlotView& publicView, const SlotView& privateView) {
    if (publicView.held && privateView.held)
        return "both";
    return publicView.held ? "public" : privateView.held ? "private" : "none";
}

} // namespace

TEST_CASE("every key fixture dropped on the key area fills the slots that its table row names") {
    const std::vector<KeyExpectation>& rows = keyExpectations();
    REQUIRE_MESSAGE(!rows.empty(), "no expect.tsv in the key fixture folder");
    DropDialog main;
    REQUIRE(main.window() != nullptr);

    // What each drop showed, for the record: drop-report.tsv in the working folder.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> report(std::fopen("drop-report.tsv", "wb"), &std::fclose);
    if (report != nullptr)
        std::fprintf(report.get(),
                     "file\tpassphrase\tlanded\tpublic type\tpublic fingerprint\tprivate type\tprivate fingerprint\n");

    for (const KeyExpectation& row : rows) {
        if (changedByNormalising(row.passphrase))
            continue;
        INFO("expect.tsv line " << row.line << ": " << row.file << " with the passphrase \"" << escaped(row.passphrase)
                                << "\"");
        REQUIRE(main.resetKeys(kSentinel));
        REQUIRE(main.setText(IDC_PASSPHRASE, row.passphrase));
        std::wstring path = keyFixture(row.file);
        REQUIRE(main.drop({path}, main.bareDialog()));

        bool wantPublic = row.slots == "public" || row.slots == "both";
        bool wantPrivate = row.slots == "private" || row.slots == "both";
        SlotView publicView = main.publicSlot();
        SlotView privateView = main.privateSlot();
        checkSlot(publicView, "public", wantPublic ? &row : nullptr, path);
        checkSlot(privateView, "private", wantPrivate ? &row : nullptr, path);
        checkEnableRules(main, wantPublic ? kindOf(row.type) : "", wantPrivate ? kindOf(row.type) : "");
        // A store's key and certificate are one pair.
        checkIcons(main, wantPublic && wantPrivate ? kIconMatch : kIconsHidden);
        CHECK(main.newBoxes().empty());

        if (report != nullptr)
            std::fprintf(report.get(), "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", row.file.c_str(),
                         escaped(row.passphrase).c_str(), landing(publicView, privateView).c_str(),
                         publicView.held ? publicView.type.c_str() : "-",
                         publicView.held ? oneLine(publicView.fingerprint).c_str() : "-",
                         privateView.held ? privateView.type.c_str() : "-",
                         privateView.held ? oneLine(privateView.fingerprint).c_str() : "-");
    }
}

namespace {

// A copy of a key file at the root of a drive: a drive letter mapped onto a folder of the drop files
// where the platform lets one reach files through it (Windows), else the root of the system drive.
class FileAtDriveRoot {
public:
    explicit FileAtDriveRoot(const std::wstring& source) {
        std::wstring folder = dropFile("drive-root");
        for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
            std::wstring drive = std::wstring(1, letter) + L":";
            if (GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR)
                continue;
            if (!DefineDosDeviceW(0, drive.c_str(), folder.c_str()))
                continue;
            mappedDrive = drive;
            mappedFolder = folder;
            // Wine accepts the definition but does not open files through it.
            if (GetFileAttributesW((drive + L"\\root-key.pem").c_str()) != INVALID_FILE_ATTRIBUTES)
                path = drive + L"\\root-key.pem";
            else
                unmap();
            break;
        }
        if (path.empty()) {
            wchar_t windows[MAX_PATH];
            UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
            if (length >= 2 && windows[1] == L':') {
                std::wstring copy =
                    std::wstring(windows, 2) + L"\\quillmark-drop-" + std::to_wstring(GetCurrentProcessId()) + L".pem";
                if (CopyFileW(source.c_str(), copy.c_str(), FALSE)) {
                    path = copy;
                    copied = true;
                }
            }
        }
    }
    ~FileAtDriveRoot() {
        if (copied)
            DeleteFileW(path.c_str());
        unmap();
    }

    std::wstring path; // empty when no file could be put at a drive root

private:
    void unmap() {
        if (!mappedDrive.empty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, mappedDrive.c_str(),
                             mappedFolder.c_str());
        mappedDrive.clear();
    }

    std::wstring mappedDrive, mappedFolder;
    bool copied = false;
};

} // namespace

TEST_CASE("the name and folder labels split the dropped path at its last backslash") {
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    KeyExpectation ed25519 = keyOf("ed25519");
    KeyExpectation ecp384 = keyOf("ecp384");

    // A file at the root of a drive shows the drive alone as its folder.
    FileAtDriveRoot root(keyFixture("ed25519.pub.pem"));
    if (root.path.empty()) {
        MESSAGE("no drive root to put a file at: the drive root case is skipped");
    } else {
        INFO(ansiFromWide(root.path));
        REQUIRE(main.resetKeys(kSentinel));
        REQUIRE(main.drop({root.path}, main.bareDialog()));
        SlotView view = main.publicSlot();
        CHECK(view.held);
        CHECK(view.name == nameOf(root.path));
        CHECK(view.folder == ansiFromWide(root.path.substr(0, 2)));
        CHECK(view.folder.size() == 2);
        CHECK(view.type == ed25519.type);
    }

    // A folder and a file name with spaces and "é" / "à" (code page 1252), as ANSI and as wide names.
    for (bool wideNames : {false, true}) {
        INFO(std::string(wideNames ? "wide names" : "ANSI names"));
        std::wstring path = dropFile("dossier à clés/clé publique.pem");
        REQUIRE(main.resetKeys(kSentinel));
        REQUIRE(main.drop({path}, main.bareDialog(), wideNames));
        SlotView view = main.publicSlot();
        CHECK(view.held);
        CHECK(view.name == "cl\xE9 publique.pem");
        CHECK(view.folder == ansiFromWide(g_dropFileDir) + "\\dossier \xE0 cl\xE9s");
        CHECK(view.type == ecp384.type);
        CHECK(view.fingerprint == shownFingerprint(ecp384.fingerprint));
        CHECK(main.newBoxes().empty());
    }
}

namespace {

const int kNone = -1;

struct TwoFileCase {
    const char* name;
    const char* files[2];
    const char* passphrase;
    int publicFrom;        // index of the file whose name the public labels show, or kNone
    const char* publicKey; // the fixture key kind in the public slot
    int privateFrom;
    const char* privateKey;
    MatchIcons icons;
};

} // namespace

TEST_CASE("two files dropped on the key area are both offered to the loader, in their order") {
    const TwoFileCase cases[] = {
        {"private key and its certificate",
         {"rsa2048.key.pem", "rsa2048.crt.pem"},
         "",
         1,
         "rsa2048",
         0,
         "rsa2048",
         kIconMatch},
        {"DER certificate first, then its PKCS#8 key",
         {"ecp256.crt.der", "ecp256.p8.der"},
         "",
         0,
         "ecp256",
         1,
         "ecp256",
         kIconMatch},
        {"private key with another key's certificate",
         {"ecp256.key.pem", "rsa2048.crt.pem"},
         "",
         1,
         "rsa2048",
         0,
         "ecp256",
         kIconMismatch},
        {"two public keys: the second stays",
         {"rsa2048.pub.pem", "ecp384.pub.pem"},
         "",
         1,
         "ecp384",
         kNone,
         nullptr,
         kIconsHidden},
        {"a store, then a public key that replaces its certificate",
         {"rsa2048.p12", "ed25519.pub.pem"},
         "quill-pass",
         1,
         "ed25519",
         0,
         "rsa2048",
         kIconMismatch},
        {"a public key, then a store that fills both slots",
         {"ed25519.pub.pem", "rsa2048.legacy.p12"},
         "quill-pass",
         1,
         "rsa2048",
         1,
         "rsa2048",
         kIconMatch},
        {"an encrypted key and a certificate, one passphrase",
         {"dsa2048.p8-aes.der", "dsa2048.crt.pem"},
         "quill-pass",
         1,
         "dsa2048",
         0,
         "dsa2048",
         kIconMatch},
    };
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    for (const TwoFileCase& item : cases) {
        INFO(std::string(item.name));
        REQUIRE(main.resetKeys(kSentinel));
        REQUIRE(main.setText(IDC_PASSPHRASE, item.passphrase));
        std::wstring paths[2] = {keyFixture(item.files[0]), keyFixture(item.files[1])};
        REQUIRE(main.drop({paths[0], paths[1]}, main.bareDialog()));

        KeyExpectation publicKey = item.publicKey != nullptr ? keyOf(item.publicKey) : KeyExpectation{};
        KeyExpectation privateKey = item.privateKey != nullptr ? keyOf(item.privateKey) : KeyExpectation{};
        checkSlot(main.publicSlot(), "public", item.publicFrom != kNone ? &publicKey : nullptr,
                  item.publicFrom != kNone ? paths[item.publicFrom] : std::wstring());
        checkSlot(main.privateSlot(), "private", item.privateFrom != kNone ? &privateKey : nullptr,
                  item.privateFrom != kNone ? paths[item.privateFrom] : std::wstring());
        checkEnableRules(main, item.publicFrom != kNone ? kindOf(publicKey.type) : "",
                         item.privateFrom != kNone ? kindOf(privateKey.type) : "");
        checkIcons(main, item.icons);
        CHECK(main.newBoxes().empty());
    }
}

TEST_CASE("a drop keeps the slot it does not fill, and the match is judged whichever side changes") {
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    REQUIRE(main.resetKeys(kSentinel));
    KeyExpectation rsa = keyOf("rsa2048");
    KeyExpectation ec = keyOf("ecp256");
    std::wstring rsaKey = keyFixture("rsa2048.trad.pem");
    std::wstring rsaPublic = keyFixture("rsa2048.pub.pem");
    std::wstring ecPublic = keyFixture("ecp256.pub.pem");
    std::wstring ecKey = keyFixture("ecp256.trad.der");

    // A private key alone: no verdict yet.
    REQUIRE(main.drop({rsaKey}, main.bareDialog()));
    checkSlot(main.privateSlot(), "private", &rsa, rsaKey);
    checkSlot(main.publicSlot(), "public", nullptr, std::wstring());
    checkIcons(main, kIconsHidden);

    // Its public key: the pair matches, and the private labels stay.
    REQUIRE(main.drop({rsaPublic}, main.bareDialog()));
    checkSlot(main.privateSlot(), "private", &rsa, rsaKey);
    checkSlot(main.publicSlot(), "public", &rsa, rsaPublic);
    checkIcons(main, kIconMatch);

    // Another public key replaces it: the pair no longer matches.
    REQUIRE(main.drop({ecPublic}, main.bareDialog()));
    checkSlot(main.publicSlot(), "public", &ec, ecPublic);
    checkSlot(main.privateSlot(), "private", &rsa, rsaKey);
    checkIcons(main, kIconMismatch);
    checkEnableRules(main, "ECC", "RSA");

    // A private key that belongs to the public one: the verdict turns back.
    REQUIRE(main.drop({ecKey}, main.bareDialog()));
    checkSlot(main.privateSlot(), "private", &ec, ecKey);
    checkSlot(main.publicSlot(), "public", &ec, ecPublic);
    checkIcons(main, kIconMatch);
    checkEnableRules(main, "ECC", "ECC");
    CHECK(main.newBoxes().empty());
}

TEST_CASE("a key file that nothing accepts is passed over in silence and the next file is still tried") {
    const char* const badFiles[] = {"empty.pem",           "text.txt",          "random.bin",
                                    "cut.key.pem",         "cut.crt.pem",       "cut.rsa2048.trad.der",
                                    "cut.ecp384.p8.der",   "cut.ed448.crt.der", "cut.ecp256.p12",
                                    "garbage-64k.bin",     "a-directory",       "no-such-file.pem",
                                    "rsa2048.p12",       // under the wrong passphrase
                                    "ecp256.p8-aes.pem", // likewise
                                    "rsa2048.certonly.p12"};
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    KeyExpectation rsa = keyOf("rsa2048");
    KeyExpectation ed448 = keyOf("ed448");
    std::wstring heldKey = keyFixture("rsa2048.key.pem");
    std::wstring heldCertificate = keyFixture("rsa2048.crt.der");
    std::wstring nextFile = keyFixture("ed448.pub.pem");

    for (const char* bad : badFiles) {
        INFO(std::string(bad));
        // A matching pair is held when the bad file comes.
        REQUIRE(main.resetKeys(kSentinel));
        REQUIRE(main.setText(IDC_PASSPHRASE, ""));
        REQUIRE(main.drop({heldKey, heldCertificate}, main.bareDialog()));
        REQUIRE(main.setText(IDC_PASSPHRASE, "wrong"));

        // Alone: nothing changes.
        REQUIRE(main.drop({keyFixture(bad)}, main.bareDialog()));
        checkSlot(main.publicSlot(), "public", &rsa, heldCertificate);
        checkSlot(main.privateSlot(), "private", &rsa, heldKey);
        checkIcons(main, kIconMatch);

        // First of two: the second file still loads.
        REQUIRE(main.drop({keyFixture(bad), nextFile}, main.bareDialog()));
        checkSlot(main.publicSlot(), "public", &ed448, nextFile);
        checkSlot(main.privateSlot(), "private", &rsa, heldKey);
        checkIcons(main, kIconMismatch);
        CHECK(main.newBoxes().empty());
    }
}
