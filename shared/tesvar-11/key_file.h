// Reading one key file: public key, certificate, private key or PKCS#12 store, tried in a fixed order.
#pragma once

#include <openssl/evp.h>

namespace Tesvar {

// Key, certificate and PKCS#12 files are a few kilobytes; libcrypto's DER readers take time that grows
// faster than the size on large files that merely start like DER (about a minute at 100 MiB).
const long kMostKeyFileBytes = 8L << 20;

// What a key file held: at most one public and one private key, each an owned reference.
class KeyFileKeys {
public:
    KeyFileKeys() : publicKey(nullptr), privateKey(nullptr) {}
    ~KeyFileKeys();

    // Each a key whose type libcrypto knows, or null.
    EVP_PKEY* publicKey;
    EVP_PKEY* privateKey;

private:
    KeyFileKeys(const KeyFileKeys&) = delete;
    KeyFileKeys& operator=(const KeyFileKeys&) = delete;
};

// Tries the file at `path` (UTF-8, as libcrypto's file streams take it) as, in this order: a PEM
// public key; a certificate in PEM or DER (its public key); a private key in PEM, traditional DER,
// encrypted PKCS#8 DER or plain PKCS#8 DER; a PKCS#12 store (its key and its certificate's key).
// The first form that yields something ends the search. `passphrase` is never null ("" for none).
// Files above kMostKeyFileBytes are no key files and are not read. True when `keys` received at
// least one key.
bool readKeyFile(const char* path, const char* passphrase, KeyFileKeys& keys);

} // namespace Tesvar
