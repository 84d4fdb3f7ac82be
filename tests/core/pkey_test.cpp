// The key holder: validity, ownership, type texts, fingerprints and the public/private match.
#include "shared/auto_buff.h"
#include "tests/buffer_checks.h"
#include "shared/tesvar-11/pkey.h"
#include "test_keys.h"

#include <doctest/doctest.h>

#include <cctype>
#include <string>

namespace {

// Runs describeKeyType into a fresh buffer and returns the text, so each case compares a plain
// string. A null key gives an empty string, as the last check of "type texts" shows.
std::string describe(EVP_PKEY* key) {
    AutoBuff out;
    describeKeyType(out, key);
    return contentOf(out);
}

// The key stays the caller's, because the holder takes a reference of its own. REQUIRE stops the
// whole test case if fingerprint fails, rather than comparing an empty text.
std::string fingerprintOf(EVP_PKEY* key, const EVP_MD* md) {
    PKey holder;
    holder.assign(key);
    AutoBuff out;
    REQUIRE(holder.fingerprint(out, md));
    return contentOf(out);
}

// "AB:CD:...": `bytes` pairs of upper-case hexadecimal digits joined by colons.
bool isColonHex(const std::string& text, int bytes) {
    // n bytes take 2n digits and n-1 colons, so 3n-1 characters: 20 bytes give 59 and 64 bytes
    // give 191.
    if (static_cast<int>(text.size()) != bytes * 3 - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Every third position, starting at index 2, must be a colon. Lower-case digits fail the
        // check.
        bool colon = i % 3 == 2;
        char c = text[i];
        if (colon ? c != ':' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

// The buffer starts as "old" so the checks show that a failed fingerprint and a null description
// both leave it empty, not untouched. Release on an empty holder must do no harm.
TEST_CASE("an empty holder") {
    PKey empty;
    AutoBuff out;
    out.assign("old", 3);
    CHECK(empty.get() == nullptr);
    CHECK(empty.baseId() == 0);
    CHECK_FALSE(empty.isValid());
    CHECK_FALSE(empty.fingerprint(out, nullptr));
    CHECK(out.getLength() == 0);
    describeKeyType(out, empty.get());
    CHECK(out.getLength() == 0);
    empty.release();
    CHECK(empty.get() == nullptr);
}

TEST_CASE("the holder takes a reference of its own") {
    EVP_PKEY* key = publicCopy(testKey(kTestEcP256));
    REQUIRE(key != nullptr);
    PKey holder;
    holder.assign(key);
    // After this free only the holder's own reference keeps the key alive, so the reads below
    // would touch freed memory if assign did not take one.
    EVP_PKEY_free(key); // the caller's reference goes at once
    REQUIRE(holder.get() == key);
    CHECK(holder.baseId() == EVP_PKEY_EC);
    CHECK(describe(holder.get()) == "ECC, curve: prime256v1");

    // Assigning null empties the holder.
    holder.assign(nullptr);
    CHECK(holder.get() == nullptr);
}

TEST_CASE("type texts") {
    struct Case {
        TestKeyKind kind;
        const char* text;
    };
    const Case cases[] = {
        {kTestRsa2048, "RSA, 2048 bits"},
        {kTestDsa2048, "DSA, 2048 bits"},
        {kTestDh2048, "DH, 2048 bits"},
        {kTestEcP256, "ECC, curve: prime256v1"},
        {kTestEcP384, "ECC, curve: secp384r1"},
        {kTestEcP521, "ECC, curve: secp521r1"},
        {kTestEcExplicit, "ECC, unnamed/explicit 256 bits curve"},
        {kTestX25519, "X25519, 253 bits"},
        {kTestX448, "X448, 448 bits"},
        {kTestEd25519, "ED25519, 253 bits"},
        {kTestEd448, "ED448, 456 bits"},
        {kTestRsaPss, "???, 2048 bits"},
    };
    for (const Case& c : cases) {
        std::string name = c.text;
        CAPTURE(name);
        EVP_PKEY* key = testKey(c.kind);
        REQUIRE(key != nullptr);
        CHECK(describe(key) == c.text);
        // Read back from DER, libcrypto 3 gives explicit parameters of a known curve that curve's name.
        if (c.kind != kTestEcExplicit) {
            // A public-only copy read back from DER must be described the same way as the private
            // key.
            EVP_PKEY* pub = publicCopy(key);
            REQUIRE(pub != nullptr);
            CHECK(describe(pub) == c.text);
            EVP_PKEY_free(pub);
        }
    }
    CHECK(describe(nullptr).empty());
}

TEST_CASE("fingerprints cover the public key") {
    // The agreement-only kinds (X448 and DH) are fingerprinted as well as the signing ones.
    const TestKeyKind kinds[] = {kTestRsa2048, kTestDsa2048, kTestEcP384, kTestEd25519, kTestX448, kTestDh2048};
    for (TestKeyKind kind : kinds) {
        CAPTURE(static_cast<int>(kind));
        EVP_PKEY* key = testKey(kind);
        EVP_PKEY* pub = publicCopy(key);
        REQUIRE(pub != nullptr);
        // A null digest gives SHA-1: 20 bytes, equal to the result for EVP_sha1, and equal for a
        // private key and its public copy.
        std::string sha1 = fingerprintOf(key, nullptr);
        CHECK(isColonHex(sha1, 20));
        CHECK(sha1 == fingerprintOf(key, EVP_sha1()));
        CHECK(sha1 == fingerprintOf(pub, nullptr));
        // SHA-512 gives 64 bytes, which is 191 characters.
        CHECK(isColonHex(fingerprintOf(key, EVP_sha512()), 64));
        EVP_PKEY_free(pub);
    }
    // The two RSA kinds are generated separately, so their fingerprints differ.
    CHECK(fingerprintOf(testKey(kTestRsa2048), nullptr) != fingerprintOf(testKey(kTestRsa2048Other), nullptr));
}

// An SHA-1 fingerprint is 59 characters. The break comes after index 29, which is the colon after
// the tenth byte, so the last ten bytes (29 characters) go on the second line.
TEST_CASE("a fingerprint on screen breaks after its tenth byte") {
    AutoBuff out;
    PKey holder;
    holder.assign(testKey(kTestEd448));
    REQUIRE(holder.fingerprint(out, nullptr));
    std::string flat = contentOf(out);
    REQUIRE(out.insertLineBreak(2));
    std::string shown = contentOf(out);
    CHECK(shown == flat.substr(0, 30) + "\r\n" + flat.substr(30));
    CHECK(shown[29] == ':');
    CHECK(flat.substr(30).size() == 29);
}

TEST_CASE("public and private keys match") {
    EVP_PKEY* rsaPublic = publicCopy(testKey(kTestRsa2048));
    EVP_PKEY* edPublic = publicCopy(testKey(kTestEd25519));
    struct Case {
        const char* name;
        EVP_PKEY* first;
        EVP_PKEY* second;
        bool match;
    };
    // Both argument orders are checked. A null key on either side, or on both, never matches.
    const Case cases[] = {
        {"RSA private and its public", testKey(kTestRsa2048), rsaPublic, true},
        {"its public and the RSA private", rsaPublic, testKey(kTestRsa2048), true},
        {"Ed25519 private and its public", testKey(kTestEd25519), edPublic, true},
        {"two RSA keys", testKey(kTestRsa2048Other), rsaPublic, false},
        {"RSA and EC", testKey(kTestEcP256), rsaPublic, false},
        {"empty and valid", nullptr, rsaPublic, false},
        {"valid and empty", rsaPublic, nullptr, false},
        {"both empty", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        PKey first;
        PKey second;
        first.assign(c.first);
        second.assign(c.second);
        CHECK(first.matches(second) == c.match);
    }
    // Only the public copies are freed here; the keys from testKey belong to the cache.
    EVP_PKEY_free(rsaPublic);
    EVP_PKEY_free(edPublic);
}
