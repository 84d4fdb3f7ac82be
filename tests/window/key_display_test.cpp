// MainDlg::refreshKeyDisplay: key types, fingerprints, the match icons and the enable rules over the key slots.
#include "main_dialog_fixture.h"

#include "tests/core/test_keys.h"

#include <doctest/doctest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>

namespace {

const int kNoKey = -1;

// The on-screen fingerprint worked out here from its definition: SHA-1 of the DER public key,
// upper-case hexadecimal bytes joined by ':', broken after the tenth byte's colon.
std::string expectedFingerprint(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    int length = i2d_PUBKEY(key, &der);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    bool ok = length > 0 && EVP_Digest(der, length, digest, &digestLength, EVP_sha1(), nullptr) == 1;
    OPENSSL_free(der);
    if (!ok)
        return "(no fingerprint)";
    std::string text;
    for (unsigned int i = 0; i < digestLength; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i + 1 < digestLength ? "%02X:" : "%02X", digest[i]);
        text += hex;
    }
    return text.substr(0, 30) + "\r\n" + text.substr(30);
}

enum Icons { kIconsHidden, kIconMatch, kIconMismatch };

struct IconState {
    bool match, mismatch, label;
};

IconState iconState(MainDialogRun& main) {
    return IconState{IsWindowVisible(main.item(IDC_ICON_MATCH)) != FALSE,
                     IsWindowVisible(main.item(IDC_ICON_MISMATCH)) != FALSE,
                     IsWindowVisible(main.item(IDC_KEY_MISMATCH)) != FALSE};
}

void checkIcons(MainDialogRun& main, Icons expected) {
    IconState state = iconState(main);
    CHECK(state.match == (expected == kIconMatch));
    CHECK(state.mismatch == (expected == kIconMismatch));
    CHECK(state.label == (expected == kIconMismatch));
}

// Puts keys into the slots on the dialog thread and refreshes the display there. The public slot
// gets a public-only copy of the key of `publicKind`, the private slot the full key of `privateKind`.
bool loadAndRefresh(MainDialogRun& main, int publicKind, int privateKind) {
    EVP_PKEY* publicKey = publicKind == kNoKey ? nullptr : publicCopy(testKey(TestKeyKind(publicKind)));
    EVP_PKEY* privateKey = privateKind == kNoKey ? nullptr : testKey(TestKeyKind(privateKind));
    bool ran = main.run.run([&] {
        if (publicKey != nullptr)
            g_publicKey.assign(publicKey);
        if (privateKey != nullptr)
            g_privateKey.assign(privateKey);
        main.dialog.refreshKeyDisplay();
    });
    EVP_PKEY_free(publicKey); // the slot took a reference of its own
    return ran;
}

bool enabled(MainDialogRun& main, int id) { return IsWindowEnabled(main.item(id)) != FALSE; }

struct KeyDisplayCase {
    const char* name;
    int publicKind;
    int privateKind;
    const char* publicType;
    const char* privateType;
    Icons icons;
    bool sign, verify, digest, padding;
};

} // namespace

TEST_CASE("refreshKeyDisplay shows each slot's key and enables what the key kinds allow") {
    // Before each refresh the user had picked SHA384 and PSS: a disabled digest list keeps its
    // choice, a disabled padding list goes back to PKCS1, and both go back when no key is held.
    const int kDigestPick = 3;
    const int kPaddingPick = 2;
    const KeyDisplayCase cases[] = {
        {"no key at all", kNoKey, kNoKey, "", "", kIconsHidden, false, false, false, false},
        {"RSA public alone", kTestRsa2048, kNoKey, "RSA, 2048 bits", "", kIconsHidden, false, true, true, true},
        {"RSA private alone", kNoKey, kTestRsa2048, "", "RSA, 2048 bits", kIconsHidden, true, false, true, true},
        {"RSA pair that matches", kTestRsa2048, kTestRsa2048, "RSA, 2048 bits", "RSA, 2048 bits", kIconMatch, true,
         true, true, true},
        {"RSA pair that differs", kTestRsa2048Other, kTestRsa2048, "RSA, 2048 bits", "RSA, 2048 bits", kIconMismatch,
         true, true, true, true},
        {"RSA public with EC private", kTestRsa2048, kTestEcP256, "RSA, 2048 bits", "ECC, curve: prime256v1",
         kIconMismatch, true, true, true, true},
        {"EC pair that matches", kTestEcP256, kTestEcP256, "ECC, curve: prime256v1", "ECC, curve: prime256v1",
         kIconMatch, true, true, true, false},
        {"DSA public alone", kTestDsa2048, kNoKey, "DSA, 2048 bits", "", kIconsHidden, false, true, true, false},
        {"Ed25519 private alone", kNoKey, kTestEd25519, "", "ED25519, 253 bits", kIconsHidden, true, false, false,
         false},
        {"Ed25519 pair that matches", kTestEd25519, kTestEd25519, "ED25519, 253 bits", "ED25519, 253 bits",
         kIconMatch, true, true, false, false},
        {"Ed448 public with RSA private", kTestEd448, kTestRsa2048, "ED448, 456 bits", "RSA, 2048 bits",
         kIconMismatch, true, true, true, true},
        {"DH public alone", kTestDh2048, kNoKey, "DH, 2048 bits", "", kIconsHidden, false, false, false, false},
        {"X25519 pair that matches", kTestX25519, kTestX25519, "X25519, 253 bits", "X25519, 253 bits", kIconMatch,
         false, false, false, false},
        {"X448 private with Ed25519 public", kTestEd25519, kTestX448, "ED25519, 253 bits", "X448, 448 bits",
         kIconMismatch, false, true, false, false},
    };
    for (const KeyDisplayCase& item : cases) {
        INFO(std::string(item.name));
        MainDialogRun main;
        REQUIRE(main.window() != nullptr);
        REQUIRE(main.run.run([&] {
            SendMessageA(main.item(IDC_DIGEST), CB_SETCURSEL, kDigestPick, 0);
            SendMessageA(main.item(IDC_PADDING), CB_SETCURSEL, kPaddingPick, 0);
        }));
        REQUIRE(loadAndRefresh(main, item.publicKind, item.privateKind));

        CHECK(windowText(main.item(IDC_PUBLIC_TYPE)) == item.publicType);
        CHECK(windowText(main.item(IDC_PRIVATE_TYPE)) == item.privateType);
        CHECK(windowText(main.item(IDC_PUBLIC_FINGERPRINT)) ==
              (item.publicKind == kNoKey ? "" : expectedFingerprint(testKey(TestKeyKind(item.publicKind)))));
        CHECK(windowText(main.item(IDC_PRIVATE_FINGERPRINT)) ==
              (item.privateKind == kNoKey ? "" : expectedFingerprint(testKey(TestKeyKind(item.privateKind)))));
        checkIcons(main, item.icons);

        bool anyKey = item.publicKind != kNoKey || item.privateKind != kNoKey;
        CHECK(enabled(main, IDC_CLEAR_KEYS) == anyKey);
        CHECK(enabled(main, IDC_SIGN) == item.sign);
        CHECK(enabled(main, IDC_VERIFY) == item.verify);
        CHECK(enabled(main, IDC_DIGEST) == item.digest);
        CHECK(enabled(main, IDC_PADDING) == item.padding);
        CHECK(sendWithin(main.item(IDC_DIGEST), CB_GETCURSEL) == (anyKey ? kDigestPick : 0));
        CHECK(sendWithin(main.item(IDC_PADDING), CB_GETCURSEL) == (item.padding ? kPaddingPick : 0));
        CHECK(main.run.messageBoxReport() == "");
    }
}

TEST_CASE("the match icons change only while both slots hold a key") {
    MainDialogRun main;
    REQUIRE(main.window() != nullptr);

    // A public key alone shows no verdict.
    REQUIRE(loadAndRefresh(main, kTestRsa2048, kNoKey));
    checkIcons(main, kIconsHidden);

    // A private key added later is compared with the public key already held.
    REQUIRE(loadAndRefresh(main, kNoKey, kTestRsa2048Other));
    checkIcons(main, kIconMismatch);

    // The matching public key replaces the other one: the verdict turns.
    REQUIRE(loadAndRefresh(main, kTestRsa2048Other, kNoKey));
    checkIcons(main, kIconMatch);

    // With the private slot emptied behind the display's back, a new public key leaves the
    // verdict and the private texts as they were; only "Sign" follows the empty slot.
    REQUIRE(main.run.run([] { g_privateKey.release(); }));
    REQUIRE(loadAndRefresh(main, kTestEcP256, kNoKey));
    checkIcons(main, kIconMatch);
    CHECK(windowText(main.item(IDC_PUBLIC_TYPE)) == "ECC, curve: prime256v1");
    CHECK(windowText(main.item(IDC_PRIVATE_TYPE)) == "RSA, 2048 bits");
    CHECK_FALSE(enabled(main, IDC_SIGN));
    CHECK(enabled(main, IDC_VERIFY));

    // Both slots empty: the commands and lists go off and back to item 0; "Clear keys" stays on,
    // since only its own command turns it off.
    REQUIRE(main.run.run([&] {
        g_publicKey.release();
        SendMessageA(main.item(IDC_DIGEST), CB_SETCURSEL, 4, 0);
        main.dialog.refreshKeyDisplay();
    }));
    CHECK_FALSE(enabled(main, IDC_SIGN));
    CHECK_FALSE(enabled(main, IDC_VERIFY));
    CHECK_FALSE(enabled(main, IDC_DIGEST));
    CHECK_FALSE(enabled(main, IDC_PADDING));
    CHECK(sendWithin(main.item(IDC_DIGEST), CB_GETCURSEL) == 0);
    CHECK(sendWithin(main.item(IDC_PADDING), CB_GETCURSEL) == 0);
    CHECK(enabled(main, IDC_CLEAR_KEYS));
}
