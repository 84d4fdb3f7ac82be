// The typed passphrase: its blanks normalised, code page 1252 text, and no copy left in g_workBuff.
#include "drop_support.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

struct PassphraseCase {
    const char* name;
    std::vector<const char*> files;
    const char* typed;
    bool publicSlot, privateSlot;
};

} // namespace

TEST_CASE("the typed passphrase is normalised before it opens a key, and is wiped after the drop") {
    // sesame.p8.pem is locked with "open sesame", blanks.p8.pem with "  open   sesame  ", the cp1252
    // files with "clé" in code page 1252; all hold the EC P-256 key.
    const PassphraseCase cases[] = {
        {"leading, trailing and repeated inner spaces", {"sesame.p8.pem"}, "  open   sesame  ", false, true},
        {"tabs and no-break spaces count as blanks", {"sesame.p8.pem"}, "\topen \xA0 sesame\t", false, true},
        {"the passphrase as it is", {"sesame.p8.pem"}, "open sesame", false, true},
        {"a real passphrase with blanks cannot be typed", {"blanks.p8.pem"}, "  open   sesame  ", false, false},
        {"nor in its normalised form", {"blanks.p8.pem"}, "open sesame", false, false},
        {"code page 1252 text, PKCS#8", {"cp1252.p8.pem"}, "cl\xE9", false, true},
        {"code page 1252 text with blanks, traditional PEM", {"cp1252.trad.pem"}, "  cl\xE9 ", false, true},
        {"code page 1252 text, PKCS#12", {"cp1252.p12"}, "cl\xE9", true, true},
        {"the UTF-8 bytes of the same text do not open it", {"cp1252.p8.pem"}, "cl\xC3\xA9", false, false},
        {"read for the second file of a drop too", {"ecp256.pub.pem", "sesame.p8.pem"}, " open  sesame", true, true},
    };
    DropDialog main;
    REQUIRE(main.window() != nullptr);
    std::string ecType;
    for (const KeyExpectation& row : keyExpectations())
        if (row.file == "ecp256.pub.pem")
            ecType = row.type;
    REQUIRE(!ecType.empty());

    for (const PassphraseCase& item : cases) {
        INFO(std::string(item.name));
        REQUIRE(main.command(IDC_CLEAR_KEYS));
        REQUIRE(main.setText(IDC_PASSPHRASE, item.typed));
        REQUIRE(main.text(IDC_PASSPHRASE) == item.typed);
        std::vector<std::wstring> paths;
        for (const char* file : item.files)
            paths.push_back(keyFixture(file));
        REQUIRE(main.drop(paths, main.bareDialog()));

        SlotView publicView = main.publicSlot();
        SlotView privateView = main.privateSlot();
        CHECK(publicView.held == item.publicSlot);
        CHECK(privateView.held == item.privateSlot);
        if (item.privateSlot) {
            CHECK(privateView.name == nameOf(paths.back()));
            CHECK(privateView.type == ecType);
        }

        // The drop checks this already; here it is the point of the test.
        CHECK_FALSE(holdsPassphrase(main.workBuffStorage(), item.typed));
        CHECK(main.newBoxes().empty());
    }
}
