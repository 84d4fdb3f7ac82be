// Files dropped on the message and signature fields: bytes or path by mode, the remembered path, the size limit.
#include "drop_support.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

// A path no message drop could produce: after a signature drop the remembered message path must
// still be exactly this, and after a message drop it must have been replaced.
const char kUntouchedPath[] = "C:\\untouched.txt";
const char kPreviousMessage[] = "previous message";
const char kPreviousSignature[] = "previous signature";

// What the dropped-on field should end up showing: the first file's bytes as an edit control reads
// them, that file's full path in the active code page, or nothing at all.
enum FieldShows { kFileBytes, kFilePath, kEmptyField };

// A drop file by name, or a key fixture as "keys/NAME".
std::wstring resolve(const std::string& name) {
    // Only a name starting with exactly "keys/" goes to the key fixture folder, minus that prefix:
    // "keys/ecp256.pub.pem" asks keyFixture for "ecp256.pub.pem". Any other name is a drop file.
    return name.compare(0, 5, "keys/") == 0 ? keyFixture(name.substr(5)) : dropFile(name);
}

// What an edit control shows of a file's bytes: they end at the first NUL.
std::string shownBytes(const std::wstring& path) {
    std::string bytes = fileBytes(path);
    // For the bytes "ab\0cd", find gives 2 and the result is "ab". With no NUL, find gives npos
    // and substr keeps the whole string. A missing file gives an empty string.
    return bytes.substr(0, bytes.find('\0'));
}

struct FieldCase {
    const char* name;
    // The control id the drop lands on (IDC_MESSAGE or IDC_SIGNATURE). fileMode picks the mode
    // radio button chosen before the drop.
    int field;
    bool fileMode;
    // File names in drop order, each resolved by resolve(). Only the first is expected to count.
    std::vector<const char*> files;
    FieldShows shows;
};

// Puts the dialog in a mode and gives both fields, the remembered path and the key labels known values.
void prepare(DropDialog& main, bool fileMode) {
    // The mode is chosen before the texts are set. Choosing a mode can rewrite the message field
    // from the remembered path, as the held-file test shows, so setting the texts first could see
    // them overwritten.
    REQUIRE(main.chooseMode(fileMode ? IDC_MODE_FILE : IDC_MODE_DATA));
    REQUIRE(main.setMessageFilePath(kUntouchedPath));
    REQUIRE(main.setText(IDC_MESSAGE, kPreviousMessage));
    REQUIRE(main.setText(IDC_SIGNATURE, kPreviousSignature));
    // Emptying both key slots lets every case check that no slot is held and that Verify stays
    // disabled, whatever the drop loaded.
    REQUIRE(main.command(IDC_CLEAR_KEYS));
}

} // namespace

TEST_CASE("a file dropped on the message or signature field fills that field and nothing else") {
    const FieldCase cases[] = {
        {"Data mode: a text file shows its bytes", IDC_MESSAGE, false, {"message.txt"}, kFileBytes},
        {"Data mode: the bytes up to a first NUL", IDC_MESSAGE, false, {"nul-inside.bin"}, kFileBytes},
        {"Data mode: the largest file that fits, 65534 bytes", IDC_MESSAGE, false, {"largest.txt"}, kFileBytes},
        {"Data mode: 65535 bytes empty the field", IDC_MESSAGE, false, {"too-large.txt"}, kEmptyField},
        {"Data mode: an empty file", IDC_MESSAGE, false, {"empty.txt"}, kEmptyField},
        {"Data mode: a missing file empties the field", IDC_MESSAGE, false, {"missing.txt"}, kEmptyField},
        {"Data mode: a key file is only text here", IDC_MESSAGE, false, {"keys/ecp256.pub.pem"}, kFileBytes},
        {"Data mode: of two files only the first", IDC_MESSAGE, false, {"message.txt", "nul-inside.bin"}, kFileBytes},
        {"Data mode: spaces and code page 1252 in the path",
         IDC_MESSAGE,
         false,
         {"dossier à clés/message à signer.txt"},
         kFileBytes},
        {"File mode: the path, the file unread", IDC_MESSAGE, true, {"message.txt"}, kFilePath},
        {"File mode: a missing file's path", IDC_MESSAGE, true, {"missing.txt"}, kFilePath},
        {"File mode: a file too large to read", IDC_MESSAGE, true, {"too-large.txt"}, kFilePath},
        {"File mode: of two files only the first", IDC_MESSAGE, true, {"nul-inside.bin", "message.txt"}, kFilePath},
        {"File mode: spaces and code page 1252 in the path",
         IDC_MESSAGE,
         true,
         {"dossier à clés/message à signer.txt"},
         kFilePath},
        {"signature: a text shorter than 256 bytes", IDC_SIGNATURE, false, {"signature-short.txt"}, kFileBytes},
        {"signature: a text longer than 256 bytes, whole", IDC_SIGNATURE, false, {"signature-long.txt"}, kFileBytes},
        {"signature: the largest file that fits", IDC_SIGNATURE, false, {"largest.txt"}, kFileBytes},
        {"signature: 65535 bytes empty the field", IDC_SIGNATURE, false, {"too-large.txt"}, kEmptyField},
        {"signature: a missing file empties the field", IDC_SIGNATURE, false, {"missing.txt"}, kEmptyField},
        {"signature: the bytes up to a first NUL", IDC_SIGNATURE, false, {"nul-inside.bin"}, kFileBytes},
        {"signature: of two files only the first",
         IDC_SIGNATURE,
         false,
         {"signature-short.txt", "signature-long.txt"},
         kFileBytes},
        {"signature in File mode: still the bytes", IDC_SIGNATURE, true, {"signature-long.txt"}, kFileBytes},
    };
    // One dialog serves every case. prepare() sets the mode, both fields, the remembered path and
    // the slots again before each drop.
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    for (const FieldCase& item : cases) {
        INFO(std::string(item.name));
        prepare(main, item.fileMode);
        std::vector<std::wstring> paths;
        for (const char* file : item.files)
            paths.push_back(resolve(file));
        REQUIRE(main.dropOn(item.field, paths));

        // The expected value is taken from paths[0] only, because the two-file cases expect the
        // second file to be ignored.
        std::string expected = item.shows == kFileBytes  ? shownBytes(paths[0])
                               : item.shows == kFilePath ? ansiFromWide(paths[0])
                                                         : std::string();
        // A bytes case whose file reads as empty would pass against an emptied field. Requiring
        // non-empty bytes keeps kFileBytes distinct from kEmptyField, for example when a fixture
        // is missing.
        if (item.shows == kFileBytes)
            REQUIRE_FALSE(expected.empty());
        std::string shown = main.text(item.field);
        CHECK(shown.size() == expected.size());
        CHECK(shown == expected);

        bool onMessage = item.field == IDC_MESSAGE;
        CHECK(main.text(onMessage ? IDC_SIGNATURE : IDC_MESSAGE) ==
              (onMessage ? kPreviousSignature : kPreviousMessage));
        // A message drop remembers the path in both modes, even for a missing or oversized file. A
        // signature drop leaves kUntouchedPath alone.
        CHECK(main.messageFilePath() == (onMessage ? ansiFromWide(paths[0]) : std::string(kUntouchedPath)));
        CHECK(main.checked(item.fileMode ? IDC_MODE_FILE : IDC_MODE_DATA));
        CHECK_FALSE(main.publicSlot().held);
        CHECK_FALSE(main.privateSlot().held);
        CHECK(main.text(IDC_PUBLIC_NAME) == "");
        CHECK_FALSE(main.enabled(IDC_VERIFY));
        // None of these drops may raise a message box, not even for a missing, empty or too-large
        // file.
        CHECK(main.newBoxes().empty());
    }
}

TEST_CASE("a file held open elsewhere empties the message field in Data mode and is named in File mode") {
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    std::wstring path = dropFile("message.txt");
    // Share mode 0 keeps the file open for exclusive use, so the dialog's own open and read fail
    // while this handle lives.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(held != INVALID_HANDLE_VALUE);

    prepare(main, false);
    CHECK(main.dropOn(IDC_MESSAGE, {path}));
    CHECK(main.text(IDC_MESSAGE) == "");
    // The failed read still leaves the path remembered; only the field's bytes are lost.
    CHECK(main.messageFilePath() == ansiFromWide(path));

    prepare(main, true);
    CHECK(main.dropOn(IDC_MESSAGE, {path}));
    CHECK(main.text(IDC_MESSAGE) == ansiFromWide(path));

    // The handle is closed before the mode switch because chooseMode(IDC_MODE_DATA) reads the
    // remembered path again, and the read must now succeed.
    CloseHandle(held);
    // Let go, the file reads again when Data mode comes back.
    REQUIRE(main.chooseMode(IDC_MODE_DATA));
    CHECK(main.text(IDC_MESSAGE) == shownBytes(path));
    CHECK(main.newBoxes().empty());
}

TEST_CASE("the mode buttons switch the message field between the dropped file's bytes and its path") {
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    std::wstring first = dropFile("message.txt");
    std::wstring second = dropFile("dossier à clés/message à signer.txt");
    // The two files must differ in content so that each bytes check shows which remembered path
    // was read.
    REQUIRE(shownBytes(first) != shownBytes(second));

    auto checkMode = [&](bool fileMode) {
        CHECK(main.checked(IDC_MODE_FILE) == fileMode);
        CHECK(main.checked(IDC_MODE_DATA) == !fileMode);
        // The encoding buttons are a group of their own.
        CHECK(main.checked(IDC_ENCODING_B64));
        // File mode must make the message field read-only, and Data mode must make it editable
        // again.
        bool readOnly = (GetWindowLongPtrA(main.item(IDC_MESSAGE), GWL_STYLE) & ES_READONLY) != 0;
        CHECK(readOnly == fileMode);
    };

    // Dropped in Data mode: the bytes; "File" shows the remembered path, "Data" the bytes again.
    REQUIRE(main.dropOn(IDC_MESSAGE, {first}));
    CHECK(main.text(IDC_MESSAGE) == shownBytes(first));
    REQUIRE(main.chooseMode(IDC_MODE_FILE));
    checkMode(true);
    CHECK(main.text(IDC_MESSAGE) == ansiFromWide(first));
    REQUIRE(main.chooseMode(IDC_MODE_DATA));
    checkMode(false);
    CHECK(main.text(IDC_MESSAGE) == shownBytes(first));

    // Dropped in File mode: the path, and "Data" reads the file.
    REQUIRE(main.chooseMode(IDC_MODE_FILE));
    REQUIRE(main.dropOn(IDC_MESSAGE, {second}));
    CHECK(main.text(IDC_MESSAGE) == ansiFromWide(second));
    REQUIRE(main.chooseMode(IDC_MODE_DATA));
    checkMode(false);
    CHECK(main.text(IDC_MESSAGE) == shownBytes(second));

    // A drop on the signature field is not remembered as the message file.
    REQUIRE(main.dropOn(IDC_SIGNATURE, {dropFile("signature-short.txt")}));
    REQUIRE(main.chooseMode(IDC_MODE_FILE));
    // File mode shows the remembered path, so seeing the second file's path here proves the
    // signature drop did not replace it.
    CHECK(main.text(IDC_MESSAGE) == ansiFromWide(second));

    // A missing file is remembered all the same; "Data" then empties the field.
    REQUIRE(main.dropOn(IDC_MESSAGE, {dropFile("missing.txt")}));
    CHECK(main.text(IDC_MESSAGE) == ansiFromWide(dropFile("missing.txt")));
    REQUIRE(main.chooseMode(IDC_MODE_DATA));
    CHECK(main.text(IDC_MESSAGE) == "");
    CHECK(main.newBoxes().empty());
}
