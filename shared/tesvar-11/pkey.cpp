// PKey and the key description: type text, public-key fingerprint, and public/private match.
#include "pkey.h"

#include "../auto_buff.h"

#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

int PKey::baseId() const {
    return pkey != nullptr ? EVP_PKEY_base_id(pkey) : 0;
}

// Any held reference is dropped first, even when `key` is null or cannot be referenced, so a
// failed assign leaves the holder empty.
void PKey::assign(EVP_PKEY* key) {
    release();
    if (key != nullptr && EVP_PKEY_up_ref(key) != 0)
        pkey = key;
}

void PKey::release() {
    if (pkey != nullptr) {
        EVP_PKEY_free(pkey);
        pkey = nullptr;
    }
}

// EVP_PKEY_cmp returns 1 only for equal public parts and parameters. Different keys give 0, and
// different types or unsupported comparisons give negative values, all of which become false.
bool PKey::matches(const PKey& other) const {
    if (!isValid() || !other.isValid())
        return false;
    return EVP_PKEY_cmp(pkey, other.pkey) == 1;
}

// The public key is encoded as DER in two calls. The first only measures it; the second writes it
// and advances `cursor`, so `der` still points to the start for the digest and the free.
bool PKey::fingerprint(AutoBuff& out, const EVP_MD* md) const {
    out.clear();
    if (pkey == nullptr)
        return false;
    if (md == nullptr)
        md = EVP_sha1();

    int derLength = i2d_PUBKEY(pkey, nullptr);
    if (derLength < 1)
        return false;
    unsigned char* der = static_cast<unsigned char*>(OPENSSL_malloc(static_cast<size_t>(derLength) + 1));
    if (der == nullptr)
        return false;
    unsigned char* cursor = der;
    bool encoded = i2d_PUBKEY(pkey, &cursor) == derLength;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // EVP_Digest sets digestLength, for example 20 for SHA-1 and 32 for SHA-256.
    bool digested = encoded && EVP_Digest(der, static_cast<size_t>(derLength), digest, &digestLength, md, nullptr) == 1;
    OPENSSL_free(der);
    if (!digested)
        return false;

    // OPENSSL_buf2hexstr writes upper-case byte pairs joined by ':'. A 20-byte SHA-1 digest gives
    // 59 characters: 40 digits and 19 colons.
    char* text = OPENSSL_buf2hexstr(digest, static_cast<long>(digestLength));
    if (text != nullptr) {
        int textLength = 0;
        while (text[textLength] != 0)
            ++textLength;
        out.assign(text, textLength);
        OPENSSL_free(text);
    }
    return true;
}

bool isStreamingKind(int baseId) {
    return baseId == EVP_PKEY_RSA || baseId == EVP_PKEY_DSA || baseId == EVP_PKEY_EC;
}

// Null comes back for a non-EC key, when the EC group cannot be reached, and for an explicit
// curve, whose curve name is 0.
const char* ecCurveName(EVP_PKEY* key) {
    if (key == nullptr || EVP_PKEY_base_id(key) != EVP_PKEY_EC)
        return nullptr;
    // EVP_PKEY_get0 gives null for keys held by a libcrypto 3 provider; this call also reaches those.
    const EC_KEY* ecKey = EVP_PKEY_get0_EC_KEY(key);
    const EC_GROUP* group = ecKey != nullptr ? EC_KEY_get0_group(ecKey) : nullptr;
    int curve = group != nullptr ? EC_GROUP_get_curve_name(group) : 0;
    if (curve == 0)
        return nullptr;
    return OBJ_nid2sn(curve);
}

void describeKeyType(AutoBuff& out, EVP_PKEY* key) {
    out.clear();
    if (key == nullptr)
        return;
    // HMAC and CMAC keys are named without a size, before EVP_PKEY_bits is asked.
    int id = EVP_PKEY_base_id(key);
    if (id == EVP_PKEY_HMAC) {
        out.assign("HMAC", 4);
        return;
    }
    if (id == EVP_PKEY_CMAC) {
        out.assign("CMAC", 4);
        return;
    }
    // Every other kind shows EVP_PKEY_bits; a 2048-bit RSA key, for example, gives "RSA, 2048
    // bits".
    int bits = EVP_PKEY_bits(key);
    // libcrypto 3 reports 256 bits for Ed25519 where 1.1.1 reported 253, the size of the group
    // order; the program shows the value it has always shown.
    if (id == EVP_PKEY_ED25519 && bits == 256)
        bits = 253;
    switch (id) {
    // A named curve shows libcrypto's short name. An explicit curve falls back to the bit count.
    case EVP_PKEY_EC: {
        const char* curve = ecCurveName(key);
        if (curve != nullptr)
            out.format("ECC, curve: %s", curve);
        else
            out.format("ECC, unnamed/explicit %d bits curve", bits);
        break;
    }
    case EVP_PKEY_RSA: out.format("RSA, %d bits", bits); break;
    case EVP_PKEY_DH: out.format("DH, %d bits", bits); break;
    case EVP_PKEY_DSA: out.format("DSA, %d bits", bits); break;
    case EVP_PKEY_X25519: out.format("X25519, %d bits", bits); break;
    case EVP_PKEY_X448: out.format("X448, %d bits", bits); break;
    case EVP_PKEY_ED25519: out.format("ED25519, %d bits", bits); break;
    case EVP_PKEY_ED448: out.format("ED448, %d bits", bits); break;
    default: out.format("???, %d bits", bits); break;
    }
}
