// Where a drop goes: the refusal of more than two files, every other control as the key area, drops with no file.
#include "drop_support.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

// The three values are what loadKnownState writes and what the tests compare against later, so a
// mismatch shows whether a drop touched the message field, the signature field or the remembered
// message file path.
const char kMessageText[] = "message stays";
const char kSignatureText[] = "signature stays";
const char kRememberedPath[] = "C:\\remembered.txt";

// Everything a drop could change that can be read from outside: texts, states, slots, the remembered path.
std::vector<std::string> snapshot(DropDialog& main) {
    // Each entry carries the control id and the property read, and the order of entries is fixed,
    // so two equal snapshots mean equal state and an unequal one can be traced to a single
    // control.
    std::vector<std::string> state;
    for (int id :
         {IDC_PASSPHRASE, IDC_PRIVATE_NAME, IDC_PRIVATE_PATH, IDC_PRIVATE_TYPE, IDC_PRIVATE_FINGERPRINT,
          IDC_PUBLIC_NAME, IDC_PUBLIC_PATH, IDC_PUBLIC_TYPE, IDC_PUBLIC_FINGERPRINT, IDC_MESSAGE, IDC_SIGNATURE})
        state.push_back(std::to_string(id) + " text: " + main.text(id));
    // A key drop could change these without changing any text, so visibility of the match
    // indicators, enabled state of the slot-dependent buttons and lists, and checked state of the
    // mode radios are all recorded.
    for (int id : {IDC_ICON_MATCH, IDC_ICON_MISMATCH, IDC_KEY_MISMATCH})
        state.push_back(std::to_string(id) + " visible: " + std::to_string(main.visible(id)));
    for (int id : {IDC_CLEAR_KEYS, IDC_SIGN, IDC_VERIFY, IDC_DIGEST, IDC_PADDING, IDC_REMOVE_BLANKS})
        state.push_back(std::to_string(id) + " enabled: " + std::to_string(main.enabled(id)));
    for (int id : {IDC_MODE_DATA, IDC_MODE_FILE})
        state.push_back(std::to_string(id) + " checked: " + std::to_string(main.checked(id)));
    // Whether a slot is held is recorded apart from the slot texts, and the message file path is
    // not a control text, so both need entries of their own.
    state.push_back("public slot: " + std::to_string(main.publicSlot().held));
    state.push_back("private slot: " + std::to_string(main.privateSlot().held));
    state.push_back("message file: " + main.messageFilePath());
    return state;
}

// A matching RSA pair in the slots, texts in both fields and a remembered message file.
void loadKnownState(DropDialog& main) {
    // Clearing first makes the state the same whatever earlier drops left, and the passphrase is
    // set before the drop because the PKCS#12 fixture is opened with the text in the passphrase
    // field.
    REQUIRE(main.command(IDC_CLEAR_KEYS));
    REQUIRE(main.setText(IDC_PASSPHRASE, "quill-pass"));
    REQUIRE(main.drop({keyFixture("rsa2048.p12")}, main.bareDialog()));
    REQUIRE(main.publicSlot().held);
    REQUIRE(main.privateSlot().held);
    REQUIRE(main.setText(IDC_MESSAGE, kMessageText));
    REQUIRE(main.setText(IDC_SIGNATURE, kSignatureText));
    // The path is set directly, not by a drop, so later drops can be checked for whether they
    // clear it or keep it.
    REQUIRE(main.setMessageFilePath(kRememberedPath));
}

// Walks the dialog's direct children in z-order and returns the first whose window text equals
// text exactly, or nullptr when none does; this finds controls that have no id to ask for.
HWND childWithText(DropDialog& main, const char* text) {
    for (HWND child = GetWindow(main.window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (windowText(child) == text)
            return child;
    return nullptr;
}

} // namespace

TEST_CASE("more than two files, wherever they land, give the drop error box and change nothing") {
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    loadKnownState(main);
    // The system error icon handle, compared with the icon each box records, to show that the
    // refusal uses the error style.
    HICON errorIcon = LoadIconA(nullptr, IDI_ERROR);

    // Key files and texts that would change something if they were taken.
    std::vector<std::wstring> three = {keyFixture("ecp256.pub.pem"), keyFixture("ed25519.key.pem"),
                                       dropFile("message.txt")};
    // five extends three with two more files, so the refusal is tested at a count of three and at
    // a count beyond it.
    std::vector<std::wstring> five = three;
    five.push_back(keyFixture("ecp384.crt.pem"));
    five.push_back(dropFile("signature-short.txt"));

    struct Target {
        const char* name;
        POINT at;
    };
    // These are the three places a drop is routed to, and the refusal is expected from each of
    // them.
    const Target targets[] = {{"the key area", main.bareDialog()},
                              {"the message field", main.centreOf(main.item(IDC_MESSAGE))},
                              {"the signature field", main.centreOf(main.item(IDC_SIGNATURE))}};
    for (bool fileMode : {false, true}) {
        REQUIRE(main.chooseMode(fileMode ? IDC_MODE_FILE : IDC_MODE_DATA));
        // The message text is set again after each mode change and before the snapshot, so before
        // does not depend on what choosing a mode does to the field; every refused drop must then
        // leave exactly this state.
        REQUIRE(main.setText(IDC_MESSAGE, kMessageText));
        std::vector<std::string> before = snapshot(main);
        for (const Target& target : targets) {
            for (const std::vector<std::wstring>* files : {&three, &five}) {
                INFO(std::string(target.name)
                     << ", " << files->size() << " files, " << (fileMode ? "File" : "Data") << " mode");
                REQUIRE(main.drop(*files, target.at));
                std::vector<MessageBoxSeen> boxes = main.newBoxes();
                // Exactly one box is expected for each refused drop, owned by the main window.
                REQUIRE(boxes.size() == 1);
                CHECK(boxes[0].caption == "Drag and drop error");
                CHECK(boxes[0].text == "Please do not drop more than 2 files !");
                CHECK(boxes[0].owner == main.window());
                CHECK(boxes[0].icon == errorIcon);
                // Comparing after every drop, not only the last, catches a change made by any
                // single refused drop.
                CHECK(snapshot(main) == before);
            }
        }
    }
}

TEST_CASE("a drop on any control but the two fields is a key drop") {
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    struct Target {
        const char* name;
        HWND control;
        bool alone; // a point on the control and no other (group boxes, the bare dialog), else its centre
    };
    const Target targets[] = {
        {"the bare dialog", main.window(), true},
        {"the private key group box", main.groupBox(" Private key : "), true},
        {"the public key group box", main.groupBox(" Public key : "), true},
        {"the message group box, beside the field", main.groupBox(" Message data : "), true},
        {"the signature group box, beside the field", main.groupBox(" Signature : "), true},
        {"the drop hint", childWithText(main, "drag and drop key(s) or certificate"), false},
        {"a caption label", childWithText(main, "PassPhrase :"), false},
        {"the private name label", main.item(IDC_PRIVATE_NAME), false},
        {"the public fingerprint label", main.item(IDC_PUBLIC_FINGERPRINT), false},
        {"the passphrase field", main.item(IDC_PASSPHRASE), false},
        {"Show passphrase", main.item(IDC_SHOW_PASSPHRASE), false},
        {"Clear keys", main.item(IDC_CLEAR_KEYS), false},
        {"Sign", main.item(IDC_SIGN), false},
        {"Verify", main.item(IDC_VERIFY), false},
        {"the digest list", main.item(IDC_DIGEST), false},
        {"the padding list", main.item(IDC_PADDING), false},
        {"the Data radio button", main.item(IDC_MODE_DATA), false},
        {"the File radio button", main.item(IDC_MODE_FILE), false},
        {"the HEX radio button", main.item(IDC_ENCODING_HEX), false},
        {"Remove blanks", main.item(IDC_REMOVE_BLANKS), false},
        {"Clear", main.item(IDC_CLEAR_MESSAGE), false},
        {"Clean", main.item(IDC_CLEAN_SIGNATURE), false},
    };
    // A lone public key file, so a held public slot named after it shows that the drop went to the
    // key area.
    std::wstring path = keyFixture("ed25519.pub.pem");
    for (const Target& target : targets) {
        INFO(std::string(target.name));
        REQUIRE(target.control != nullptr);
        POINT at = target.alone ? main.pointOnlyOn(target.control) : main.centreOf(target.control);
        // A negative x is taken as no usable point, and the row stops here rather than dropping
        // somewhere else.
        REQUIRE(at.x >= 0);
        // Each row starts from empty slots and known field texts, so a held public slot can only
        // come from this drop, and unchanged fields show the file was taken neither as message nor
        // as signature.
        REQUIRE(main.command(IDC_CLEAR_KEYS));
        REQUIRE(main.setText(IDC_MESSAGE, kMessageText));
        REQUIRE(main.setText(IDC_SIGNATURE, kSignatureText));
        REQUIRE(main.drop({path}, at));
        SlotView view = main.publicSlot();
        CHECK(view.held);
        CHECK(view.name == "ed25519.pub.pem");
        CHECK(main.text(IDC_MESSAGE) == kMessageText);
        CHECK(main.text(IDC_SIGNATURE) == kSignatureText);
        CHECK(main.newBoxes().empty());
    }
}

TEST_CASE("a drop with no file empties a field and leaves the key area as it was") {
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    loadKnownState(main);

    // On the key area: no file to load, so nothing is refreshed.
    std::vector<std::string> before = snapshot(main);
    REQUIRE(main.drop({}, main.bareDialog()));
    CHECK(snapshot(main) == before);

    // On the fields: the path fetched is empty.
    REQUIRE(main.drop({}, main.centreOf(main.item(IDC_SIGNATURE))));
    // A fileless drop on the signature field clears only that field; the message text and the
    // remembered path survive it.
    CHECK(main.text(IDC_SIGNATURE) == "");
    CHECK(main.text(IDC_MESSAGE) == kMessageText);
    CHECK(main.messageFilePath() == kRememberedPath);

    // Each round sets the text and the path again first, so the second mode is not checked against
    // what the first one cleared.
    for (bool fileMode : {false, true}) {
        INFO(std::string(fileMode ? "File" : "Data") << " mode");
        REQUIRE(main.chooseMode(fileMode ? IDC_MODE_FILE : IDC_MODE_DATA));
        REQUIRE(main.setText(IDC_MESSAGE, kMessageText));
        REQUIRE(main.setMessageFilePath(kRememberedPath));
        REQUIRE(main.drop({}, main.centreOf(main.item(IDC_MESSAGE))));
        CHECK(main.text(IDC_MESSAGE) == "");
        CHECK(main.messageFilePath() == "");
    }
    // None of the fileless drops reaches the key slots or shows a box.
    CHECK(main.publicSlot().held);
    CHECK(main.privateSlot().held);
    CHECK(main.newBoxes().empty());
}
