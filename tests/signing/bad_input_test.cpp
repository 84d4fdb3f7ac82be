// Sign and Verify on bad input through the main dialog: the box, the balloon or nothing for each case, never a wrong verdict.
#include "signing_dialog.h"

#include "ui/input_balloon.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

// Digest index passed as the first argument of choose(); the loop passes -1 for whichever list it
// is not setting.
const int kSha256 = 2;
// Padding indices passed as the second argument of choose(); only the EC rows use kX931 and kPss.
const int kPkcs1 = 0, kX931 = 1, kPss = 2;
// A balloonOn value of 0 means the case expects no balloon at all. Any other value is a control
// id, checked as both the balloon's tool window and the focus.
const int kNoBalloon = 0;
// Compared whole against the balloon's text, so any change to the wording fails every balloon
// case.
const char kBalloonText[] = "Please, enter a correct value for this information.";

enum Action { kSign, kVerify };
// kAnyText leaves the signature field unchecked, kEmptied expects "" and kFilled expects exactly
// longestB64.
enum SignatureAfter { kAnyText, kEmptied, kFilled };

// One table row. The key fields are work key names passed to workPrivateKey and workPublicKey, and
// the strings are set into the fields before the action runs.
struct BadInputCase {
    const char* name;
    const char* privateKey;
    const char* publicKey;
    int paddingIndex; // -1: PKCS1 when the list is on
    MessageMode mode;
    SignatureEncoding encoding;
    std::string message; // Data mode: the text; File mode: the path
    std::string signature;
    Action action;
    std::string boxes;   // exactly, or as a prefix when `boxPrefix`
    bool boxPrefix;
    int balloonOn;       // the field the balloon points at, or kNoBalloon
    SignatureAfter signatureAfter;
};

// The hexadecimal text with the lowest bit of its last byte flipped.
std::string flipLastBit(std::string hex) {
    // Expects a non-empty text whose last character is a digit or an uppercase letter A to F, as
    // the dialog's Hex signatures are compared here.
    char& last = hex.back();
    // XOR with 1 flips the lowest bit of that digit's value. 'F' gives 15 ^ 1 = 14, written back
    // as 'E', and '0' gives 1, written back as '1'.
    int value = (last >= 'A' ? last - 'A' + 10 : last - '0') ^ 1;
    last = static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
    return hex;
}

// A text of exactly `length` characters in short lines: one long word would make the edit control's
// word wrap crawl.
std::string textOfLength(size_t length) {
    // 41 characters per line, so a 65535-character text is 1598 whole lines plus 17 characters.
    const std::string line = "Lorem ipsum dolor sit amet, 0123456789.\r\n";
    std::string text;
    while (text.size() < length)
        text += line;
    text.resize(length);
    // A cut that lands between "\r" and "\n" would leave half a line break. With length 40 the
    // last character is '\r' and becomes '.', so the length holds.
    if (text.back() == '\r')
        text.back() = '.';
    return text;
}

// Signs `message` in Data mode with the key pair in the slots, in the given encoding.
std::string signedText(SigningDialog& main, const std::string& message, SignatureEncoding encoding) {
    // Short-circuits on the first step that fails and returns "". The REQUIRE after the reference
    // signatures catches that empty text.
    if (!main.setMode(kDataMode) || !main.setEncoding(encoding) || !main.setText(IDC_MESSAGE, message) || !main.sign())
        return std::string();
    // newBoxes() here also drains what this Sign showed. Any box counts as a failure, so only a
    // clean Sign yields the field's text.
    return main.newBoxes().empty() ? main.text(IDC_SIGNATURE) : std::string();
}

} // namespace

TEST_CASE("bad input: each case gets its box or balloon, or nothing, and never a wrong verdict") {
    SigningDialog main;
    REQUIRE(main.window() != nullptr);

    // Good signatures made by the dialog itself, over the text of msg.bin, which File mode reads from disk.
    const std::string message = readFileBytes(workPath("msg.bin"));
    const std::string file = workPath("msg.bin");
    // 65535 and 65534 straddle the limit the cases test: the first counts as empty, the second is
    // read whole.
    const std::string tooLong = textOfLength(65535);
    const std::string longest = textOfLength(65534);
    // A second RSA pair signs the same text, giving the "signature by another key" rows a
    // well-formed signature that must not match rsa2048.
    REQUIRE(main.setKeys(workPrivateKey("rsa2048b"), workPublicKey("rsa2048b")));
    REQUIRE(main.choose(kSha256, kPkcs1));
    const std::string otherKeyHex = signedText(main, message, kHex);
    REQUIRE(main.setKeys(workPrivateKey("rsa2048"), workPublicKey("rsa2048")));
    REQUIRE(main.choose(kSha256, kPkcs1));
    const std::string rsaB64 = signedText(main, message, kBase64);
    const std::string rsaHex = signedText(main, message, kHex);
    // Signed while the rsa2048 pair is loaded. It is both the matching signature for the
    // 65534-character Verify and the exact text the kFilled case expects after Sign.
    const std::string longestB64 = signedText(main, longest, kBase64);
    REQUIRE(main.setKeys(workPrivateKey("ed25519"), workPublicKey("ed25519")));
    const std::string edHex = signedText(main, message, kHex);
    // Each reference must exist, since signedText turns every failure into "".
    for (const std::string* text : {&otherKeyHex, &rsaB64, &rsaHex, &longestB64, &edHex})
        REQUIRE(!text->empty());

    const std::string dataMismatch = kDataMismatch;
    const std::string fileMismatch = kFileMismatch;
    const std::string signFailed = "Signature failed !: ";
    const std::string privateUnsupported =
        "Unsupported operation !: The private key does NOT support 'streaming' signature.\n";
    const std::string publicUnsupported =
        "Unsupported operation !: The public key does NOT support 'streaming' signature.\n";
    const char* rsa = "rsa2048";
    const char* ed = "ed25519";

    // Grouped in the order the dialog checks things. The signature field comes first, then the
    // message field, then the crypto verdict, so each row leaves exactly one reason to fail.
    const BadInputCase cases[] = {
        // Verify: the signature field is looked at first and must yield bytes.
        {"an empty signature field", rsa, rsa, -1, kDataMode, kBase64, message, "", kVerify, "", false,
         IDC_SIGNATURE, kAnyText},
        {"empty signature and message fields", rsa, rsa, -1, kDataMode, kBase64, "", "", kVerify, "", false,
         IDC_SIGNATURE, kAnyText},
        {"empty signature and path fields in File mode", rsa, rsa, -1, kFileMode, kBase64, "", "", kVerify, "",
         false, IDC_SIGNATURE, kAnyText},
        {"Base64 whose length is not a multiple of 4", rsa, rsa, -1, kDataMode, kBase64, message,
         rsaB64.substr(0, rsaB64.size() - 1), kVerify, "", false, IDC_SIGNATURE, kAnyText},
        {"text with no Base64 character", rsa, rsa, -1, kDataMode, kBase64, message, "!? *\r\n", kVerify, "",
         false, IDC_SIGNATURE, kAnyText},
        {"an odd number of hexadecimal digits", rsa, rsa, -1, kDataMode, kHex, message, rsaHex + "A", kVerify, "",
         false, IDC_SIGNATURE, kAnyText},
        {"an odd number of hexadecimal digits in File mode", rsa, rsa, -1, kFileMode, kHex, file,
         rsaHex.substr(1), kVerify, "", false, IDC_SIGNATURE, kAnyText},
        {"text with no hexadecimal digit", rsa, rsa, -1, kDataMode, kHex, message, "xyz", kVerify, "", false,
         IDC_SIGNATURE, kAnyText},
        // Then the message field.
        {"an empty message field", rsa, rsa, -1, kDataMode, kBase64, "", rsaB64, kVerify, "", false, IDC_MESSAGE,
         kAnyText},
        {"an empty path field", rsa, rsa, -1, kFileMode, kBase64, "", rsaB64, kVerify, "", false, IDC_MESSAGE,
         kAnyText},
        {"a message of 65535 characters counts as empty", rsa, rsa, -1, kDataMode, kBase64, tooLong, rsaB64,
         kVerify, "", false, IDC_MESSAGE, kAnyText},
        {"a message of 65534 characters is read whole", rsa, rsa, -1, kDataMode, kBase64, longest, longestB64,
         kVerify, kDataMatch, false, kNoBalloon, kAnyText},
        // Signatures that do not match.
        {"a signature by another key", rsa, rsa, -1, kDataMode, kHex, message, otherKeyHex, kVerify, dataMismatch,
         false, kNoBalloon, kAnyText},
        {"a signature by another key in File mode", rsa, rsa, -1, kFileMode, kHex, file, otherKeyHex, kVerify,
         fileMismatch, false, kNoBalloon, kAnyText},
        {"a truncated signature", rsa, rsa, -1, kDataMode, kHex, message, rsaHex.substr(0, rsaHex.size() - 2),
         kVerify, dataMismatch, false, kNoBalloon, kAnyText},
        {"a truncated signature in File mode", rsa, rsa, -1, kFileMode, kHex, file,
         rsaHex.substr(0, rsaHex.size() - 2), kVerify, fileMismatch, false, kNoBalloon, kAnyText},
        {"a flipped bit", rsa, rsa, -1, kDataMode, kHex, message, flipLastBit(rsaHex), kVerify, dataMismatch, false,
         kNoBalloon, kAnyText},
        {"a flipped bit in File mode", rsa, rsa, -1, kFileMode, kHex, file, flipLastBit(rsaHex), kVerify,
         fileMismatch, false, kNoBalloon, kAnyText},
        {"a message with one byte more", rsa, rsa, -1, kDataMode, kBase64, message + "x", rsaB64, kVerify,
         dataMismatch, false, kNoBalloon, kAnyText},
        {"a truncated Ed25519 signature", ed, ed, -1, kDataMode, kHex, message,
         edHex.substr(0, edHex.size() - 2), kVerify, dataMismatch, false, kNoBalloon, kAnyText},
        {"an Ed25519 signature with a flipped bit", ed, ed, -1, kDataMode, kHex, message, flipLastBit(edHex),
         kVerify, dataMismatch, false, kNoBalloon, kAnyText},
        // Sign with nothing to sign: the signature field is emptied and nothing is shown.
        {"Sign with an empty message field", rsa, rsa, -1, kDataMode, kBase64, "", "left over", kSign, "", false,
         kNoBalloon, kEmptied},
        {"Sign with an empty path field", rsa, rsa, -1, kFileMode, kBase64, "", "left over", kSign, "", false,
         kNoBalloon, kEmptied},
        {"Sign a message of 65535 characters", rsa, rsa, -1, kDataMode, kBase64, tooLong, "left over", kSign, "",
         false, kNoBalloon, kEmptied},
        {"Sign a message of 65534 characters", rsa, rsa, -1, kDataMode, kBase64, longest, "left over", kSign, "",
         false, kNoBalloon, kFilled},
        // An EC private key with an RSA public key: the padding list is on and its code reaches the EC key.
        {"an EC private key with the PKCS1 padding", "ecp256", rsa, kPkcs1, kDataMode, kBase64, message,
         "left over", kSign, signFailed, true, kNoBalloon, kEmptied},
        {"an EC private key with the X931 padding", "ecp256", rsa, kX931, kDataMode, kBase64, message, "left over",
         kSign, signFailed, true, kNoBalloon, kEmptied},
        {"an EC private key with the PSS padding", "ecp256", rsa, kPss, kDataMode, kBase64, message, "left over",
         kSign, signFailed, true, kNoBalloon, kEmptied},
        {"an EC private key with the PSS padding in File mode", "ecp256", rsa, kPss, kFileMode, kBase64, file,
         "left over", kSign, signFailed, true, kNoBalloon, kEmptied},
        // File mode refuses the one-piece kinds, with a text for each side.
        {"Sign in File mode with an Ed25519 key", ed, ed, -1, kFileMode, kBase64, file, "left over", kSign,
         privateUnsupported, false, kNoBalloon, kEmptied},
        {"Sign in File mode with an Ed25519 key and an empty path", ed, ed, -1, kFileMode, kBase64, "", "left over",
         kSign, "", false, kNoBalloon, kEmptied},
        {"Verify in File mode with an Ed25519 key", ed, ed, -1, kFileMode, kHex, file, edHex, kVerify,
         publicUnsupported, false, kNoBalloon, kAnyText},
        {"Verify in File mode with an Ed25519 key and empty fields", ed, ed, -1, kFileMode, kHex, "", "", kVerify,
         publicUnsupported, false, kNoBalloon, kAnyText},
        {"Verify in File mode with an Ed448 public key", rsa, "ed448", -1, kFileMode, kHex, file, edHex, kVerify,
         publicUnsupported, false, kNoBalloon, kAnyText},
    };

    // One dialog serves every row, so each row resets keys, lists, mode, encoding and both fields
    // itself.
    for (const BadInputCase& item : cases) {
        INFO(std::string(item.name));
        // Removes any balloon left by the previous row, so balloon() counts only what this row's
        // action shows.
        REQUIRE(main.run.run([] { dismissInputBalloon(); }));
        REQUIRE(main.setKeys(workPrivateKey(item.privateKey), workPublicKey(item.publicKey)));
        // The lists are only set while enabled. A paddingIndex of -1 falls back to kPkcs1.
        if (main.enabled(IDC_DIGEST))
            REQUIRE(main.choose(kSha256, -1));
        if (main.enabled(IDC_PADDING))
            REQUIRE(main.choose(-1, item.paddingIndex >= 0 ? item.paddingIndex : kPkcs1));
        REQUIRE(main.setMode(item.mode));
        REQUIRE(main.setEncoding(item.encoding));
        REQUIRE(main.setText(IDC_MESSAGE, item.message));
        // Proves the field took the whole text, so "65535 characters counts as empty" is the
        // dialog's reading and not the control cutting the text short.
        REQUIRE(main.text(IDC_MESSAGE).size() == item.message.size());
        REQUIRE(main.setText(IDC_SIGNATURE, item.signature));
        // Drains boxes from the setup steps, so the read after the action sees only what Sign or
        // Verify showed.
        main.newBoxes();

        REQUIRE((item.action == kSign ? main.sign() : main.verify()));

        std::string boxes = main.newBoxes();
        // rfind(prefix, 0) == 0 is a starts-with test. It is used where only the opening words of
        // the failure text are fixed by the row.
        if (item.boxPrefix)
            CHECK(boxes.rfind(item.boxes, 0) == 0);
        else
            CHECK(boxes == item.boxes);
        BalloonSeen balloon = main.balloon();
        if (item.balloonOn == kNoBalloon) {
            CHECK(balloon.count == 0);
        } else {
            CHECK(balloon.count == 1);
            CHECK(balloon.toolWindow == main.item(item.balloonOn));
            CHECK(balloon.text == kBalloonText);
            // The balloon's field must also receive the focus.
            CHECK(main.run.focus() == main.item(item.balloonOn));
        }
        if (item.signatureAfter == kEmptied)
            CHECK(main.text(IDC_SIGNATURE) == "");
        else if (item.signatureAfter == kFilled)
            CHECK(main.text(IDC_SIGNATURE) == longestB64);
        // No bad input may close or stop the dialog.
        CHECK(main.run.running());
    }
}
