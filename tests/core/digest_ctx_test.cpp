// The signing context: digest and padding choices, init failures, final lengths, and error text.
#include "shared/auto_buff.h"
#include "shared/tesvar-11/digest_ctx.h"
#include "shared/tesvar-11/pkey.h"
#include "test_keys.h"

#include <doctest/doctest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <cstring>
#include <string>

// The table holds kDigestChoices entries and is declared here so each entry can be compared with
// its expected digest.
extern const EVP_MD* g_digestTable[kDigestChoices];

namespace {

// The signed message is the literal without its terminator, `sizeof kMessage - 1` = 43 bytes.
const unsigned char kMessage[] = "The quick brown fox jumps over the lazy dog";

bool sign(Tesvar::DigestCtx& ctx, const PKey& key, const EVP_MD* md, int padding, AutoBuff& signature) {
    // The context is reset before md is set, so every call starts fresh with the chosen digest.
    // signInit fails when md is null.
    ctx.reset();
    ctx.md = md;
    // The && chain stops at the first failure, so a failed init never reaches update or final.
    return ctx.signInit(key, padding) && EVP_DigestSignUpdate(ctx.mdCtx, kMessage, sizeof kMessage - 1) == 1 &&
           ctx.signFinal(signature);
}

bool verify(Tesvar::DigestCtx& ctx, const PKey& key, const EVP_MD* md, int padding, const AutoBuff& signature) {
    ctx.reset();
    ctx.md = md;
    return ctx.verifyInit(key, padding) && EVP_DigestVerifyUpdate(ctx.mdCtx, kMessage, sizeof kMessage - 1) == 1 &&
           EVP_DigestVerifyFinal(ctx.mdCtx, signature.getData(), static_cast<size_t>(signature.getLength())) == 1;
}

} // namespace

TEST_CASE("the digest and padding lists") {
    const int digestIds[kDigestChoices] = {NID_sha1, NID_sha224, NID_sha256, NID_sha384, NID_sha512};
    for (int i = 0; i < kDigestChoices; ++i) {
        REQUIRE(g_digestTable[i] != nullptr);
        CHECK(EVP_MD_type(g_digestTable[i]) == digestIds[i]);
        CHECK(std::strcmp(OBJ_nid2sn(digestIds[i]), g_digestNames[i]) == 0);
    }
    // 1, 5 and 6 are libcrypto's RSA padding numbers for PKCS #1 v1.5, X9.31 and PSS. A padding of
    // 0 in the cases means none was requested.
    CHECK(g_paddingTable[0] == 1);
    CHECK(g_paddingTable[1] == 5);
    CHECK(g_paddingTable[2] == 6);
}

TEST_CASE("streaming sign and verify over every digest and padding") {
    struct Case {
        TestKeyKind kind;
        int padding;
    };
    // Non-RSA keys are tried only with a padding of 0. RSA paddings on them are covered under init
    // failures.
    const Case cases[] = {
        {kTestRsa2048, 0}, {kTestRsa2048, 1}, {kTestRsa2048, 5}, {kTestRsa2048, 6},
        {kTestDsa2048, 0}, {kTestEcP256, 0},  {kTestEcP384, 0},  {kTestEcP521, 0},
    };
    Tesvar::DigestCtx ctx;
    for (const Case& c : cases) {
        PKey privateKey;
        PKey publicKey;
        privateKey.assign(testKey(c.kind));
        EVP_PKEY* pub = publicCopy(testKey(c.kind));
        publicKey.assign(pub);
        EVP_PKEY_free(pub);
        for (int d = 0; d < kDigestChoices; ++d) {
            CAPTURE(static_cast<int>(c.kind));
            CAPTURE(c.padding);
            CAPTURE(g_digestNames[d]);
            AutoBuff signature;
            bool signedOk = sign(ctx, privateKey, g_digestTable[d], c.padding, signature);
            // Queued errors are cleared on each pass, so an expected failure does not leak into
            // later checks or into collectErrorText.
            ERR_clear_error();
            if (c.padding == 5 && d == 1) {
                // X9.31 has no identifier for SHA-224: libcrypto refuses it.
                CHECK_FALSE(signedOk);
                continue;
            }
            REQUIRE(signedOk);
            REQUIRE(signature.getLength() > 0);
            // signFinal leaves a NUL right after the signature bytes.
            CHECK(signature.getData()[signature.getLength()] == 0);
            CHECK(verify(ctx, publicKey, g_digestTable[d], c.padding, signature));
            // Flipping one bit in the middle of the signature must make verification fail.
            signature.getData()[signature.getLength() / 2] ^= 0x01;
            CHECK_FALSE(verify(ctx, publicKey, g_digestTable[d], c.padding, signature));
            ERR_clear_error();
        }
    }
}

TEST_CASE("no padding request means PKCS #1 v1.5 for RSA") {
    Tesvar::DigestCtx ctx;
    PKey key;
    key.assign(testKey(kTestRsa2048));
    AutoBuff withDefault;
    AutoBuff withPkcs1;
    REQUIRE(sign(ctx, key, EVP_sha256(), 0, withDefault));
    REQUIRE(sign(ctx, key, EVP_sha256(), 1, withPkcs1));
    REQUIRE(withDefault.getLength() == 256);
    // PKCS #1 v1.5 signing is deterministic, so with the same key, digest and message the two
    // 256-byte signatures match only if a padding of 0 picks the same scheme as 1.
    CHECK(std::memcmp(withDefault.getData(), withPkcs1.getData(), 256) == 0);
}

TEST_CASE("ECDSA signatures have their real length") {
    Tesvar::DigestCtx ctx;
    PKey key;
    key.assign(testKey(kTestEcP256));
    ctx.reset();
    ctx.md = EVP_sha512();
    REQUIRE(ctx.signInit(key, 0));
    size_t announced = 0;
    // A null buffer asks only for the largest possible length.
    REQUIRE(EVP_DigestSignFinal(ctx.mdCtx, nullptr, &announced) == 1);
    bool someShorter = false;
    // r and s take a leading zero byte only when their top bit is set, so most signatures come out
    // shorter than the size announced before signing.
    for (int i = 0; i < 32; ++i) {
        AutoBuff signature;
        REQUIRE(sign(ctx, key, EVP_sha512(), 0, signature));
        // signFinal must shrink the buffer to the real DER length, not keep the announced size.
        CHECK(signature.getLength() <= static_cast<int>(announced));
        CHECK(signature.getData()[0] == 0x30); // a DER SEQUENCE
        CHECK(signature.getData()[signature.getLength()] == 0);
        someShorter = someShorter || signature.getLength() < static_cast<int>(announced);
    }
    CHECK(someShorter);
}

TEST_CASE("init failures") {
    Tesvar::DigestCtx ctx;
    PKey rsa;
    rsa.assign(testKey(kTestRsa2048));
    AutoBuff out;

    SUBCASE("no digest chosen") {
        ctx.md = nullptr;
        CHECK_FALSE(ctx.signInit(rsa, 0));
        CHECK_FALSE(ctx.verifyInit(rsa, 0));
    }
    SUBCASE("an RSA padding on a DSA or EC key") {
        const TestKeyKind kinds[] = {kTestDsa2048, kTestEcP256};
        const int paddings[] = {1, 5, 6};
        for (TestKeyKind kind : kinds) {
            PKey key;
            key.assign(testKey(kind));
            for (int padding : paddings) {
                ctx.reset();
                ctx.md = EVP_sha256();
                CHECK_FALSE(ctx.signInit(key, padding));
                ctx.reset();
                CHECK_FALSE(ctx.verifyInit(key, padding));
            }
            ctx.reset();
            // md was last set inside the loop and survives reset, so this success shows the
            // failures above come from the padding alone.
            CHECK(ctx.signInit(key, 0));
        }
    }
    SUBCASE("an empty holder") {
        ctx.md = EVP_sha256();
        // An empty PKey fails even with a digest set.
        CHECK_FALSE(ctx.signInit(PKey(), 0));
    }
    SUBCASE("final without init") {
        out.assign("stale", 5);
        ctx.reset();
        CHECK_FALSE(ctx.signFinal(out));
        // A failed final also empties the stale content.
        CHECK(out.getLength() == 0);
    }
    ERR_clear_error();
}

TEST_CASE("collectErrorText drains the queue, oldest first, texts run together") {
    AutoBuff text;
    ERR_clear_error();
    // An empty queue gives empty text.
    collectErrorText(text);
    CHECK(text.getLength() == 0);

    const int reasons[] = {EVP_R_NO_KEY_SET, EVP_R_UNSUPPORTED_ALGORITHM, EVP_R_BAD_DECRYPT};
    std::string expected;
    for (int reason : reasons) {
        ERR_put_error(ERR_LIB_EVP, 0, reason, __FILE__, __LINE__);
        char one[256];
        // ERR_PACK with function 0 builds the same code ERR_put_error queued, so each expected
        // string matches its entry.
        ERR_error_string_n(ERR_PACK(ERR_LIB_EVP, 0, reason), one, sizeof one);
        expected += one;
    }
    collectErrorText(text);
    CHECK(std::string(text.getText(), static_cast<size_t>(text.getLength())) == expected);
    CHECK(std::string(text.getText()).find('\n') == std::string::npos);
    // Collecting the text leaves the error queue empty.
    CHECK(ERR_peek_error() == 0);
}
