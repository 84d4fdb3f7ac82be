// A command-line driver of the signing core, so that the openssl tool can check what it signs and verifies.
//   sigtool describe KEY.pem                              type text, then fingerprint
//   sigtool sign KEY.pem DIGEST PADDING DATA SIG          exit 0 signed, 3 signing failed
//   sigtool verify PUB.pem DIGEST PADDING DATA SIG        exit 0 match, 1 no match
// DIGEST is SHA1..SHA512 and PADDING PKCS1, X931 or PSS; "-" for none. RSA, DSA and EC keys are fed in
// 10240-byte pieces through the streaming context, every other kind is signed in one piece.
#include "app/globals.h"
#include "shared/auto_buff.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Piece size for the streaming path and the buffer size of readFile; a 25000-byte input is fed as
// 10240, 10240 and 4480 bytes.
const size_t kChunk = 10240;
// kUsage covers bad arguments and unreadable files or keys; kFailed covers only a failed signing
// step or signature write.
enum ExitCode { kOk = 0, kNoMatch = 1, kUsage = 2, kFailed = 3 };

// Appends the whole file to bytes and returns false only when the file cannot be opened; a read
// error ends the loop the same way end of file does.
bool readFile(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    unsigned char chunk[kChunk];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

// True only when every byte was written and the close succeeded; the close runs even after a short
// write.
bool writeFile(const char* path, const unsigned char* bytes, int length) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
    return std::fclose(f) == 0 && ok;
}

// Reads one PEM key, public or private as isPublic says; returns nullptr when the file cannot be
// opened or does not parse, and the caller frees what it returns.
EVP_PKEY* readKey(const char* path, bool isPublic) {
    BIO* in = BIO_new_file(path, "r");
    if (in == nullptr)
        return nullptr;
    EVP_PKEY* key = isPublic ? PEM_read_bio_PUBKEY(in, nullptr, nullptr, const_cast<char*>(""))
                             : PEM_read_bio_PrivateKey(in, nullptr, nullptr, const_cast<char*>(""));
    BIO_free(in);
    return key;
}

// Position of name among the first count entries, by exact case-sensitive match, or -1 when it is
// absent.
int indexOf(const char* name, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0)
            return i;
    return -1;
}

// signInit prepares the shared context with the key and padding, the data goes in kChunk pieces,
// and signFinal writes the signature; empty data makes no update call.
bool streamSign(const PKey& key, int padding, const std::vector<unsigned char>& data, AutoBuff& signature) {
    if (!g_digestCtx.signInit(key, padding))
        return false;
    for (size_t at = 0; at < data.size(); at += kChunk) {
        // The last piece is the remainder: with 25000 bytes the pieces start at 0, 10240 and
        // 20480, and the last one is 4480 bytes long.
        size_t n = data.size() - at < kChunk ? data.size() - at : kChunk;
        if (EVP_DigestSignUpdate(g_digestCtx.mdCtx, data.data() + at, n) != 1)
            return false;
    }
    return g_digestCtx.signFinal(signature);
}

// For the kinds signed in one piece: the null digest leaves the choice to the key type, and a
// first call with no output buffer asks only for the signature size.
bool oneShotSign(const PKey& key, const std::vector<unsigned char>& data, AutoBuff& signature) {
    if (g_digestCtx.mdCtx == nullptr ||
        EVP_DigestSignInit(g_digestCtx.mdCtx, nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    size_t size = 0;
    EVP_DigestSign(g_digestCtx.mdCtx, nullptr, &size, nullptr, 0);
    // One byte beyond the size is reserved for terminate; a size of 0, or of 0xFFFF and above, is
    // refused before the int cast.
    if (size == 0 || size >= 0xFFFF || !signature.resize(static_cast<int>(size) + 1, true))
        return false;
    if (EVP_DigestSign(g_digestCtx.mdCtx, signature.getData(), &size, data.data(), data.size()) != 1)
        return false;
    // The second call can report a smaller size than the first one did, so the length is set from
    // that second value.
    return signature.setLen(static_cast<int>(size)) && signature.terminate();
}

bool streamVerify(const PKey& key, int padding, const std::vector<unsigned char>& data,
                  const std::vector<unsigned char>& signature) {
    if (!g_digestCtx.verifyInit(key, padding))
        return false;
    for (size_t at = 0; at < data.size(); at += kChunk) {
        size_t n = data.size() - at < kChunk ? data.size() - at : kChunk;
        if (EVP_DigestVerifyUpdate(g_digestCtx.mdCtx, data.data() + at, n) != 1)
            return false;
    }
    // Only a result of 1 is a match, so both a wrong signature and an error exit with kNoMatch.
    return EVP_DigestVerifyFinal(g_digestCtx.mdCtx, signature.data(), signature.size()) == 1;
}

bool oneShotVerify(const PKey& key, const std::vector<unsigned char>& data, const std::vector<unsigned char>& signature) {
    return g_digestCtx.mdCtx != nullptr &&
           EVP_DigestVerifyInit(g_digestCtx.mdCtx, nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(g_digestCtx.mdCtx, signature.data(), signature.size(), data.data(), data.size()) == 1;
}

// Tries the file as a private key first and then as a public one, then prints the type text and
// the fingerprint on two lines, with an empty line where a text is missing.
int describe(const char* keyPath) {
    EVP_PKEY* key = readKey(keyPath, false);
    if (key == nullptr)
        key = readKey(keyPath, true);
    if (key == nullptr)
        return kUsage;
    PKey holder;
    holder.assign(key);
    EVP_PKEY_free(key);
    AutoBuff text;
    describeKeyType(text, holder.get());
    std::printf("%s\n", text.hasContent() ? text.getText() : "");
    holder.fingerprint(text, nullptr);
    std::printf("%s\n", text.hasContent() ? text.getText() : "");
    return kOk;
}

int signOrVerify(bool signing, char** args) {
    const char* keyPath = args[0];
    // Names are looked up in the application's own tables, so the accepted spellings are exactly
    // the ones those tables hold.
    int digest = std::strcmp(args[1], "-") == 0 ? -1 : indexOf(args[1], g_digestNames, kDigestChoices);
    int paddingIndex = std::strcmp(args[2], "-") == 0 ? -1 : indexOf(args[2], g_paddingNames, kPaddingChoices);
    std::vector<unsigned char> data;
    if (!readFile(args[3], data))
        return kUsage;
    EVP_PKEY* key = readKey(keyPath, !signing);
    if (key == nullptr)
        return kUsage;
    PKey holder;
    holder.assign(key);
    EVP_PKEY_free(key);

    // "-" for padding gives 0, which goes to the streaming init as is.
    int padding = paddingIndex < 0 ? 0 : g_paddingTable[paddingIndex];
    // Only streaming kinds need a digest; for the other kinds md stays null and the digest
    // argument is ignored.
    bool streaming = isStreamingKind(holder.baseId());
    if (streaming && digest < 0)
        return kUsage;
    // The shared context is reset before md is set, so nothing from an earlier key carries into
    // this run.
    g_digestCtx.reset();
    g_digestCtx.md = streaming ? g_digestTable[digest] : nullptr;

    int result;
    if (signing) {
        AutoBuff signature;
        bool ok = streaming ? streamSign(holder, padding, data, signature) : oneShotSign(holder, data, signature);
        result = ok && writeFile(args[4], signature.getData(), signature.getLength()) ? kOk : kFailed;
    } else {
        std::vector<unsigned char> signature;
        if (!readFile(args[4], signature))
            return kUsage;
        bool ok = streaming ? streamVerify(holder, padding, data, signature) : oneShotVerify(holder, data, signature);
        result = ok ? kOk : kNoMatch;
    }
    // Errors left on libcrypto's queue by a failed step are dropped, and the exit code alone
    // reports the outcome.
    ERR_clear_error();
    return result;
}

} // namespace

// Dispatches on the exact argument count: describe takes one path, while sign and verify take five
// arguments passed on from argv[2].
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "describe") == 0)
        return describe(argv[2]);
    if (argc == 7 && std::strcmp(argv[1], "sign") == 0)
        return signOrVerify(true, argv + 2);
    if (argc == 7 && std::strcmp(argv[1], "verify") == 0)
        return signOrVerify(false, argv + 2);
    std::fprintf(stderr, "usage: sigtool describe KEY | sign KEY DIGEST PADDING DATA SIG | verify PUB DIGEST PADDING DATA SIG\n");
    return kUsage;
}
