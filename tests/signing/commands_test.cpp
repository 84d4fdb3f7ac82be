// Every command of the main dialog through its button: Clear keys, Show passphrase, Data/File, the text tools, Clear, Clean, Sign/Verify.
#include "signing_dialog.h"

#include <doctest/doctest.h>

#include <string>

namespace {

// Digest-list indices. kSha384 is chosen before Clear keys so that a reset to index 0 shows.
const int kSha256 = 2, kSha384 = 3;
const int kPkcs1 = 0, kPss = 2;

// Four labels per slot: name, path, type and fingerprint.
const int kKeyLabels[] = {IDC_PRIVATE_NAME, IDC_PRIVATE_PATH, IDC_PRIVATE_TYPE, IDC_PRIVATE_FINGERPRINT,
                          IDC_PUBLIC_NAME,  IDC_PUBLIC_PATH,  IDC_PUBLIC_TYPE,  IDC_PUBLIC_FINGERPRINT};

// Reads the style bit straight from the window from the test thread, and needs no round trip
// through the dialog thread.
bool readOnly(SigningDialog& main, int id) { return (GetWindowLongPtrA(main.item(id), GWL_STYLE) & ES_READONLY) != 0; }

// g_fileMode is read on the dialog thread through run.run. If that run fails, the result stays
// false.
bool fileMode(SigningDialog& main) {
    bool mode = false;
    main.run.run([&] { mode = g_fileMode; });
    return mode;
}

std::string messageFilePath(SigningDialog& main) {
    std::string path;
    main.run.run([&] { path = g_messageFilePath; });
    return path;
}

// The Data-mode state: editable field, text tools on; File mode the reverse.
void checkMode(SigningDialog& main, MessageMode mode) {
    bool file = mode == kFileMode;
    CHECK(fileMode(main) == file);
    CHECK(readOnly(main, IDC_MESSAGE) == file);
    CHECK(main.enabled(IDC_REMOVE_BLANKS) == !file);
    CHECK(main.enabled(IDC_URL_ENCODE) == !file);
    CHECK(main.enabled(IDC_URL_DECODE) == !file);
}

} // namespace

TEST_CASE("Clear keys empties both slots and every key label, and leaves the fields alone") {
    struct ClearCase {
        const char* name;
        const char* privateFile;
        const char* publicFile;
        int icon; // the icon or label shown before
    };
    const ClearCase cases[] = {
        {"a pair that matches", "rsa2048.pem", "rsa2048.pub.pem", IDC_ICON_MATCH},
        {"an EC private key with an RSA public key", "ecp256.pem", "rsa2048.pub.pem", IDC_KEY_MISMATCH},
    };
    for (const ClearCase& item : cases) {
        INFO(std::string(item.name));
        SigningDialog main;
        REQUIRE(main.window() != nullptr);
        // Dropping both files on the key area fills both slots at once.
        REQUIRE(main.dropFiles(main.keyArea(), {workPath(std::string("keys\\") + item.privateFile),
                                                workPath(std::string("keys\\") + item.publicFile)}));
        for (int label : kKeyLabels)
            REQUIRE(main.text(label) != "");
        REQUIRE(IsWindowVisible(main.item(item.icon)));
        // Sets a non-default state everywhere, so the checks below separate what Clear keys resets
        // from what it leaves alone.
        REQUIRE(main.choose(kSha384, kPss));
        REQUIRE(main.setText(IDC_PASSPHRASE, "a passphrase"));
        REQUIRE(main.setText(IDC_MESSAGE, "a message"));
        REQUIRE(main.setText(IDC_SIGNATURE, "a signature"));
        REQUIRE(main.setEncoding(kHex));

        REQUIRE(main.click(IDC_CLEAR_KEYS));

        bool slotsEmpty = false;
        REQUIRE(main.run.run([&] { slotsEmpty = !g_privateKey.isValid() && !g_publicKey.isValid(); }));
        CHECK(slotsEmpty);
        for (int label : kKeyLabels) {
            CAPTURE(label);
            CHECK(main.text(label) == "");
        }
        // All three indicators must be hidden, whichever of them was shown before.
        for (int hidden : {IDC_ICON_MATCH, IDC_ICON_MISMATCH, IDC_KEY_MISMATCH}) {
            CAPTURE(hidden);
            CHECK_FALSE(IsWindowVisible(main.item(hidden)));
        }
        for (int disabled : {IDC_CLEAR_KEYS, IDC_SIGN, IDC_VERIFY, IDC_DIGEST, IDC_PADDING}) {
            CAPTURE(disabled);
            CHECK_FALSE(main.enabled(disabled));
        }
        // Both lists go back to their first entry from kSha384 and kPss, although they are
        // disabled.
        CHECK(main.selection(IDC_DIGEST) == 0);
        CHECK(main.selection(IDC_PADDING) == 0);
        CHECK(main.text(IDC_PASSPHRASE) == "a passphrase");
        CHECK(main.text(IDC_MESSAGE) == "a message");
        CHECK(main.text(IDC_SIGNATURE) == "a signature");
        CHECK(main.checked(IDC_ENCODING_HEX));
        CHECK(main.checked(IDC_MODE_DATA));
        CHECK(main.newBoxes() == "");
    }
}

TEST_CASE("Show passphrase toggles between clear text and the password character the field started with") {
    SigningDialog main;
    REQUIRE(main.window() != nullptr);
    HWND passphrase = main.item(IDC_PASSPHRASE);
    // The character is read through both the ANSI and the wide call, so the restored character is
    // checked in both forms.
    const LRESULT initial = sendWithin(passphrase, EM_GETPASSWORDCHAR);
    DWORD_PTR initialWide = 0;
    SendMessageTimeoutW(passphrase, EM_GETPASSWORDCHAR, 0, 0, SMTO_NORMAL, kWaitMs, &initialWide);
    // The field must start masked, or the restore check below would compare against 0.
    REQUIRE(initial != 0);
    REQUIRE(main.setText(IDC_PASSPHRASE, "open sesame"));
    // A character set after start-up is not the one that comes back.
    sendWithin(passphrase, EM_SETPASSWORDCHAR, '#');

    // Two rounds show that toggling after a restore still returns the start-up character and not
    // '#'.
    for (int round = 0; round < 2; ++round) {
        CAPTURE(round);
        REQUIRE(main.click(IDC_SHOW_PASSPHRASE));
        CHECK(main.checked(IDC_SHOW_PASSPHRASE));
        // A password character of 0 means the text is shown in clear.
        CHECK(sendWithin(passphrase, EM_GETPASSWORDCHAR) == 0);
        REQUIRE(main.click(IDC_SHOW_PASSPHRASE));
        CHECK_FALSE(main.checked(IDC_SHOW_PASSPHRASE));
        CHECK(sendWithin(passphrase, EM_GETPASSWORDCHAR) == initial);
        DWORD_PTR wide = 0;
        SendMessageTimeoutW(passphrase, EM_GETPASSWORDCHAR, 0, 0, SMTO_NORMAL, kWaitMs, &wide);
        CHECK(wide == initialWide);
    }
    CHECK(main.text(IDC_PASSPHRASE) == "open sesame");
}

TEST_CASE("Data and File mode switch what the message field holds; Clear empties it and keeps the path") {
    const std::string note = workPath("note.txt");
    const std::string noteText = "a note\r\nin two lines";
    REQUIRE(writeFileBytes(note, noteText));
    SigningDialog main;
    REQUIRE(main.window() != nullptr);
    checkMode(main, kDataMode);

    SUBCASE("Data while in Data mode keeps the typed text") {
        REQUIRE(main.setText(IDC_MESSAGE, "typed"));
        REQUIRE(main.setMode(kDataMode));
        CHECK(main.text(IDC_MESSAGE) == "typed");
        checkMode(main, kDataMode);
    }
    SUBCASE("with no file ever dropped, File shows the empty path and Data then empties the field") {
        REQUIRE(main.setText(IDC_MESSAGE, "typed"));
        REQUIRE(main.setMode(kFileMode));
        CHECK(main.text(IDC_MESSAGE) == "");
        checkMode(main, kFileMode);
        REQUIRE(main.setMode(kDataMode));
        CHECK(main.text(IDC_MESSAGE) == "");
        checkMode(main, kDataMode);
    }
    SUBCASE("a file dropped in File mode: its path; Clear keeps the path, which File shows again and Data reads") {
        REQUIRE(main.setMode(kFileMode));
        REQUIRE(main.dropFiles(main.centreOf(IDC_MESSAGE), {note}));
        CHECK(main.text(IDC_MESSAGE) == note);
        REQUIRE(main.click(IDC_CLEAR_MESSAGE));
        CHECK(main.text(IDC_MESSAGE) == "");
        // Clear empties only the field. The remembered path survives and is shown again when File
        // is chosen.
        CHECK(messageFilePath(main) == note);
        checkMode(main, kFileMode);
        REQUIRE(main.setMode(kFileMode));
        CHECK(main.text(IDC_MESSAGE) == note);
        REQUIRE(main.click(IDC_CLEAR_MESSAGE));
        REQUIRE(main.setMode(kDataMode));
        // Data mode reads the remembered file into the field.
        CHECK(main.text(IDC_MESSAGE) == noteText);
        checkMode(main, kDataMode);
    }
    SUBCASE("leaving File mode for a file too large for the field empties it") {
        const std::string large = workPath("large note.txt");
        // 70000 bytes, more than the field is expected to take, so leaving File mode empties the
        // field instead of loading it.
        REQUIRE(writeFileBytes(large, std::string(70000, 'x')));
        REQUIRE(main.setMode(kFileMode));
        REQUIRE(main.dropFiles(main.centreOf(IDC_MESSAGE), {large}));
        CHECK(main.text(IDC_MESSAGE) == large);
        REQUIRE(main.setMode(kDataMode));
        CHECK(main.text(IDC_MESSAGE) == "");
        checkMode(main, kDataMode);
    }
    SUBCASE("a file dropped in Data mode: its text, and File then shows its path") {
        REQUIRE(main.dropFiles(main.centreOf(IDC_MESSAGE), {note}));
        CHECK(main.text(IDC_MESSAGE) == noteText);
        REQUIRE(main.setText(IDC_MESSAGE, "edited"));
        REQUIRE(main.setMode(kFileMode));
        CHECK(main.text(IDC_MESSAGE) == note);
        REQUIRE(main.setMode(kDataMode));
        CHECK(main.text(IDC_MESSAGE) == noteText);
    }
    CHECK(main.newBoxes() == "");
}

// The expected bytes are in code page 1252. URL Encode writes each character's UTF-8 bytes in
// lowercase percent form, and space becomes %20 and '+' becomes %2b.
TEST_CASE("Remove blanks, URL Encode, URL Decode and Clean rewrite their field") {
    // Code page 1252, as Wine gives it under a UTF-8 locale: e9 is e acute, a0 a no-break space.
    REQUIRE(GetACP() == 1252);
    struct ToolCase {
        int field;
        int button;
        SignatureEncoding encoding;
        const char* before;
        const char* after;
    };
    // "ab%00cd" shows that decoding stops at an encoded zero byte. "a+b 100%" shows that '+' and a
    // lone trailing '%' are left as they are. Clean keeps only the current encoding's alphabet, so
    // Hex drops g, z, '+', '/' and '=', and Base64 drops '-', '_', ':' and blanks.
    const ToolCase cases[] = {
        {IDC_MESSAGE, IDC_URL_ENCODE, kBase64, "\xe9", "%c3%a9"},
        {IDC_MESSAGE, IDC_URL_DECODE, kBase64, "%c3%a9", "\xe9"},
        {IDC_MESSAGE, IDC_URL_DECODE, kBase64, "%C3%A9", "\xe9"},
        {IDC_MESSAGE, IDC_URL_ENCODE, kBase64, "na\xefve caf\xe9 \x80+1", "na%c3%afve%20caf%c3%a9%20%e2%82%ac%2b1"},
        {IDC_MESSAGE, IDC_URL_DECODE, kBase64, "na%c3%afve%20caf%c3%a9%20%e2%82%ac%2b1", "na\xefve caf\xe9 \x80+1"},
        {IDC_MESSAGE, IDC_URL_DECODE, kBase64, "ab%00cd", "ab"},
        {IDC_MESSAGE, IDC_URL_DECODE, kBase64, "a+b 100%", "a+b 100%"},
        {IDC_MESSAGE, IDC_REMOVE_BLANKS, kBase64, " a b\xa0" "c\r\n\td \xe9 ", "abcd\xe9"},
        {IDC_MESSAGE, IDC_REMOVE_BLANKS, kBase64, "", ""},
        {IDC_MESSAGE, IDC_URL_ENCODE, kBase64, "", ""},
        {IDC_MESSAGE, IDC_URL_DECODE, kBase64, "", ""},
        {IDC_SIGNATURE, IDC_CLEAN_SIGNATURE, kHex, "01:ab cd\r\nEF-gz+/=", "01abcdEF"},
        {IDC_SIGNATURE, IDC_CLEAN_SIGNATURE, kBase64, "  QU+/\r\nREVG==:-_ x", "QU+/REVG==x"},
    };
    SigningDialog main;
    REQUIRE(main.window() != nullptr);
    for (const ToolCase& item : cases) {
        INFO((std::string(item.before) + " -> " + item.after));
        // Encoding only matters to Clean, but it is set on every row so no row inherits the last
        // one's.
        REQUIRE(main.setEncoding(item.encoding));
        REQUIRE(main.setText(item.field, item.before));
        REQUIRE(main.click(item.button));
        CHECK(main.text(item.field) == item.after);
    }
    CHECK(main.newBoxes() == "");
}

TEST_CASE("Sign and Verify follow the Data radio button, not the remembered mode") {
    const std::string note = workPath("note.txt");
    const std::string noteText = "what the file holds";
    REQUIRE(writeFileBytes(note, noteText));
    SigningDialog main;
    REQUIRE(main.window() != nullptr);
    REQUIRE(main.setKeys(workPrivateKey("rsa2048"), workPublicKey("rsa2048")));
    REQUIRE(main.choose(kSha256, kPkcs1));

    // References in plain Data mode; PKCS#1 signs the same text the same way every time.
    REQUIRE(main.setText(IDC_MESSAGE, noteText));
    REQUIRE(main.sign());
    const std::string ofContent = main.text(IDC_SIGNATURE);
    REQUIRE(main.setText(IDC_MESSAGE, note));
    REQUIRE(main.sign());
    const std::string ofPath = main.text(IDC_SIGNATURE);
    REQUIRE(main.sign());
    CHECK(main.text(IDC_SIGNATURE) == ofPath);
    REQUIRE(!ofContent.empty());
    // The two references must differ, or the subcases could not tell which bytes were signed.
    REQUIRE(ofContent != ofPath);

    SUBCASE("Data checked while the remembered mode says File: the field's text is the message") {
        // g_fileMode disagrees with the checked Data button. Matching ofPath then proves the
        // field's text was signed.
        REQUIRE(main.run.run([] { g_fileMode = true; }));
        REQUIRE(main.sign());
        CHECK(main.text(IDC_SIGNATURE) == ofPath);
        REQUIRE(main.verify());
        CHECK(main.newBoxes() == kDataMatch);
    }
    SUBCASE("File checked while the remembered mode says Data: the file it names is the message") {
        // The radio buttons change without their commands, as only a direct BM_SETCHECK does.
        sendWithin(main.item(IDC_MODE_DATA), BM_SETCHECK, BST_UNCHECKED);
        sendWithin(main.item(IDC_MODE_FILE), BM_SETCHECK, BST_CHECKED);
        // g_fileMode still says Data while File is checked. The field still holds the path, so
        // matching ofContent proves the file was read.
        REQUIRE_FALSE(fileMode(main));
        REQUIRE(main.sign());
        CHECK(main.text(IDC_SIGNATURE) == ofContent);
        REQUIRE(main.verify());
        CHECK(main.newBoxes() == kFileMatch);
    }
    // Runs after either subcase. Its earlier newBoxes() read has drained the match box, so nothing
    // else may remain.
    CHECK(main.newBoxes() == "");
}
