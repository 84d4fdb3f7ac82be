// The key file cascade over libcrypto's readers; every stream, certificate and store is freed here.
#include "key_file.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace Tesvar {

namespace {

// Readers that need no passphrase still get the empty one: with none at all, libcrypto would ask
// for one on the console when a crafted file claims to be encrypted.
char kNoPassphrase[] = "";

// Whether the file has a byte beyond `size` bytes; an unreadable file counts as not larger.
bool isLargerThan(const char* path, long size) {
    BIO* in = BIO_new_file(path, "rb");
    if (in == nullptr)
        return false;
    char byte;
    bool larger = BIO_seek(in, size) == 0 && BIO_read(in, &byte, 1) == 1;
    BIO_free(in);
    return larger;
}

// The certificate's public key when libcrypto knows its type, else null; the caller owns it.
EVP_PKEY* knownPublicKeyOf(X509* certificate) {
    EVP_PKEY* key = certificate != nullptr ? X509_get_pubkey(certificate) : nullptr;
    if (key != nullptr && EVP_PKEY_base_id(key) == 0) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    return key;
}

EVP_PKEY* readPublicKey(const char* path) {
    BIO* in = BIO_new_file(path, "r");
    if (in == nullptr)
        return nullptr;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(in, nullptr, nullptr, kNoPassphrase);
    BIO_free(in);
    return key;
}

// Binary mode ("rb"), because the same stream is read as DER: in text mode the Windows C runtime
// ends the file at the first 0x1A byte and turns CR LF into LF, which breaks most DER certificates.
// The PEM reader takes CR LF line ends by itself.
X509* readCertificate(const char* path) {
    BIO* in = BIO_new_file(path, "rb");
    if (in == nullptr)
        return nullptr;
    X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, kNoPassphrase);
    if (certificate == nullptr && BIO_reset(in) == 0)
        certificate = d2i_X509_bio(in, nullptr);
    BIO_free(in);
    return certificate;
}

EVP_PKEY* readPrivateKey(const char* path, const char* passphrase) {
    BIO* in = BIO_new_file(path, "rb");
    if (in == nullptr)
        return nullptr;
    void* pass = const_cast<char*>(passphrase);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, pass);
    if (key == nullptr && BIO_reset(in) == 0)
        key = d2i_PrivateKey_bio(in, nullptr);
    if (key == nullptr && BIO_reset(in) == 0)
        key = d2i_PKCS8PrivateKey_bio(in, nullptr, nullptr, pass);
    if (key == nullptr && BIO_reset(in) == 0) {
        PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO_bio(in, nullptr);
        if (info != nullptr) {
            key = EVP_PKCS82PKEY(info);
            PKCS8_PRIV_KEY_INFO_free(info);
        }
    }
    BIO_free(in);
    return key;
}

// A store protected by the empty password, or by none, opens whatever was typed.
const char* storePassword(PKCS12* store, const char* passphrase) {
    if (PKCS12_verify_mac(store, "", 0) == 1 || PKCS12_verify_mac(store, nullptr, 0) == 1)
        return "";
    return passphrase;
}

bool readStore(const char* path, const char* passphrase, KeyFileKeys& keys) {
    BIO* in = BIO_new_file(path, "rb");
    if (in == nullptr)
        return false;
    PKCS12* store = d2i_PKCS12_bio(in, nullptr);
    BIO_free(in);
    if (store == nullptr)
        return false;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    bool parsed = PKCS12_parse(store, storePassword(store, passphrase), &key, &certificate, nullptr) == 1;
    PKCS12_free(store);
    if (parsed) {
        if (key != nullptr && EVP_PKEY_base_id(key) != 0) {
            keys.privateKey = key;
            key = nullptr;
        }
        keys.publicKey = knownPublicKeyOf(certificate);
    }
    EVP_PKEY_free(key);
    X509_free(certificate);
    return keys.privateKey != nullptr || keys.publicKey != nullptr;
}

} // namespace

KeyFileKeys::~KeyFileKeys() {
    EVP_PKEY_free(publicKey);
    EVP_PKEY_free(privateKey);
}

bool readKeyFile(const char* path, const char* passphrase, KeyFileKeys& keys) {
    if (path == nullptr || passphrase == nullptr || isLargerThan(path, kMostKeyFileBytes))
        return false;

    keys.publicKey = readPublicKey(path);
    if (keys.publicKey != nullptr)
        return true;

    // A certificate ends the search even when its key is of no known type.
    X509* certificate = readCertificate(path);
    if (certificate != nullptr) {
        keys.publicKey = knownPublicKeyOf(certificate);
        X509_free(certificate);
        return keys.publicKey != nullptr;
    }

    keys.privateKey = readPrivateKey(path, passphrase);
    if (keys.privateKey != nullptr)
        return true;

    return readStore(path, passphrase, keys);
}

} // namespace Tesvar
