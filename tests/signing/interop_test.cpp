// Interop with Debian's openssl tool through the real main dialog: every key kind, digest and padding, both modes, both encodings.
#include "signing_dialog.h"

#include <doctest/doctest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of cases.tsv: what the keys are called, the list items to pick (-1: the list plays no
// part) and whether Sign must succeed.
struct InteropCase {
    std::string name;
    std::string key;
    int digestIndex;
    int paddingIndex;
    bool signs;
};

std::vector<InteropCase> readCases() {
    std::vector<InteropCase> cases;
    std::istringstream lines(readFileBytes(workPath("cases.tsv")));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        InteropCase item;
        std::string expect;
        if (fields >> item.name >> item.key >> item.digestIndex >> item.paddingIndex >> expect) {
            item.signs = expect == "ok";
            cases.push_back(item);
        }
    }
    return cases;
}

const char* modeName(MessageMode mode) { return mode == kDataMode ? "Data" : "File"; }
const char* encodingName(SignatureEncoding encoding) { return encoding == kBase64 ? "B64" : "HEX"; }

// A box report on one line, for results.tsv.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\t' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// What one Verify said, in the words of results.tsv: "yes" for the mode's success box.
std::string verifyWith(SigningDialog& main, MessageMode mode, const std::string& signatureText) {
    if (!main.setText(IDC_SIGNATURE, signatureText) || !main.verify())
        return "no: the dialog did not answer";
    std::string boxes = main.newBoxes();
    if (boxes == (mode == kDataMode ? kDataMatch : kFileMatch))
        return "yes";
    BalloonSeen balloon = main.balloon();
    return "no: " + oneLine(boxes.empty() && balloon.count > 0 ? "balloon" : boxes);
}

struct Outcome {
    std::string signedText; // the signature field after Sign
    std::string signResult; // "ok", or the caption of what Sign showed
    std::string theirs;     // what Verify said of openssl's signature
    std::string cross = "-"; // what the other mode said of our signature
};

} // namespace

// The driver script made the keys, msg.bin and openssl's signatures of it (theirs\NAME.b64 and .hex);
// results.tsv and ours\ go back to it, and it checks each of our signatures with openssl.
TEST_CASE("openssl and the dialog verify each other's signatures, in both modes and both encodings") {
    std::vector<InteropCase> cases = readCases();
    REQUIRE(!cases.empty());
    const std::string message = readFileBytes(workPath("msg.bin"));
    const std::string messagePath = workPath("msg.bin");
    REQUIRE(message.size() > 20480);
    std::ofstream results(workPath("results.tsv"), std::ios::binary | std::ios::trunc);
    REQUIRE(results.good());

    // One dialog for the whole table, as one user session: each case brings its own keys and choices.
    SigningDialog main;
    REQUIRE(main.window() != nullptr);
    for (const InteropCase& item : cases) {
        INFO(item.name);
        REQUIRE(main.setMode(kDataMode));
        // The keys arrive as a user brings them: both files dropped together on the key area.
        REQUIRE(main.dropFiles(main.keyArea(), {workPath("keys\\" + item.key + ".pem"),
                                                workPath("keys\\" + item.key + ".pub.pem")}));
        REQUIRE(main.text(IDC_PRIVATE_NAME) == item.key + ".pem");
        REQUIRE(main.text(IDC_PUBLIC_NAME) == item.key + ".pub.pem");
        REQUIRE(main.choose(item.digestIndex, item.paddingIndex));
        const bool streaming = item.digestIndex >= 0;

        std::string theirs[2];
        bool haveTheirs = false;
        theirs[kBase64] = readFileBytes(workPath("theirs\\" + item.name + ".b64"), &haveTheirs);
        theirs[kHex] = readFileBytes(workPath("theirs\\" + item.name + ".hex"));
        REQUIRE(haveTheirs == item.signs);

        Outcome outcomes[2][2]; // [mode][encoding]
        auto signAndVerify = [&](MessageMode mode) {
            for (SignatureEncoding encoding : {kBase64, kHex}) {
                INFO((std::string(modeName(mode)) + " " + encodingName(encoding)));
                Outcome& outcome = outcomes[mode][encoding];
                REQUIRE(main.setEncoding(encoding));
                REQUIRE(main.setText(IDC_SIGNATURE, "left over"));
                REQUIRE(main.sign());
                std::string boxes = main.newBoxes();
                outcome.signedText = main.text(IDC_SIGNATURE);
                if (item.signs) {
                    CHECK(boxes == "");
                    CHECK(!outcome.signedText.empty());
                    outcome.signResult = boxes.empty() && !outcome.signedText.empty() ? "ok" : oneLine(boxes);
                    outcome.theirs = verifyWith(main, mode, theirs[encoding]);
                    CHECK(outcome.theirs == "yes");
                } else {
                    // X9.31 has no SHA-224: the failure box, and the field stays empty.
                    CHECK(boxes.rfind("Signature failed !: ", 0) == 0);
                    CHECK(outcome.signedText == "");
                    outcome.signResult = boxes.substr(0, boxes.find(':'));
                    outcome.theirs = "-";
                }
            }
        };

        // Data mode: the message file dropped on the message field puts its text there.
        REQUIRE(main.dropFiles(main.centreOf(IDC_MESSAGE), {messagePath}));
        REQUIRE(main.text(IDC_MESSAGE) == message);
        signAndVerify(kDataMode);

        if (streaming) {
            // File mode over the same bytes: the field now shows the dropped file's path.
            REQUIRE(main.setMode(kFileMode));
            REQUIRE(main.text(IDC_MESSAGE) == messagePath);
            signAndVerify(kFileMode);
            if (item.signs) {
                // Our Data-mode signature (Base64) over the file, then our File-mode signature (hex)
                // over the file's text, which comes back into the field in Data mode.
                REQUIRE(main.setEncoding(kBase64));
                Outcome& fromData = outcomes[kDataMode][kBase64];
                fromData.cross = verifyWith(main, kFileMode, fromData.signedText);
                CHECK(fromData.cross == "yes");
                REQUIRE(main.setMode(kDataMode));
                REQUIRE(main.text(IDC_MESSAGE) == message);
                REQUIRE(main.setEncoding(kHex));
                Outcome& fromFile = outcomes[kFileMode][kHex];
                fromFile.cross = verifyWith(main, kDataMode, fromFile.signedText);
                CHECK(fromFile.cross == "yes");
            }
        }

        for (MessageMode mode : {kDataMode, kFileMode}) {
            if (mode == kFileMode && !streaming)
                break;
            for (SignatureEncoding encoding : {kBase64, kHex}) {
                const Outcome& outcome = outcomes[mode][encoding];
                std::string stem = item.name + "." + modeName(mode) + "." + encodingName(encoding);
                if (outcome.signResult == "ok")
                    CHECK(writeFileBytes(workPath("ours\\" + stem + ".txt"), outcome.signedText));
                results << item.name << '\t' << modeName(mode) << '\t' << encodingName(encoding) << '\t'
                        << outcome.signResult << '\t' << outcome.theirs << '\t' << outcome.cross << '\n';
            }
        }
        results.flush();
        CHECK(main.balloon().count == 0);
    }
}
