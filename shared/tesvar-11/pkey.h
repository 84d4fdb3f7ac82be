// PKey, the owner of one EVP_PKEY reference, and the texts that describe a key.
#pragma once

#include <openssl/evp.h>

class AutoBuff;

class PKey {
public:
    PKey() : pkey(nullptr) {}
    ~PKey() { release(); }

    EVP_PKEY* get() const { return pkey; }
    int baseId() const;
    // Holds a key whose type libcrypto knows.
    bool isValid() const { return baseId() != 0; }

    // Holds `key` with a reference of its own; the caller keeps (and frees) its own reference.
    void assign(EVP_PKEY* key);
    void release();

    // Both holders valid and holding the same public key with the same parameters.
    bool matches(const PKey& other) const;

    // Hexadecimal digest (SHA-1 when `md` is null) of the DER SubjectPublicKeyInfo, bytes joined by ":".
    bool fingerprint(AutoBuff& out, const EVP_MD* md) const;

private:
    PKey(const PKey&) = delete;
    PKey& operator=(const PKey&) = delete;

    EVP_PKEY* pkey;
};

// RSA, DSA and EC keys: signed with a chosen digest, the data fed piece by piece. Every other kind
// signs in one piece, or not at all.
bool isStreamingKind(int baseId);

// "RSA, 2048 bits", "ECC, curve: prime256v1", "ED25519, 253 bits", ...; empty for a null key.
void describeKeyType(AutoBuff& out, EVP_PKEY* key);

// libcrypto's short name of the named curve of an EC key (not to be freed), or null.
const char* ecCurveName(EVP_PKEY* key);
