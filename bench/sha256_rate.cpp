// Measures libcrypto's SHA-256 rate over a buffer in memory, to compare the cross-built library under
// Wine with Debian's native one (the assembly must be on in both).  Usage: sha256_rate [MiB]
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    long mebibytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 512;
    if (mebibytes < 1)
        mebibytes = 512;
    const size_t chunk = 1 << 20;
    std::vector<unsigned char> data(chunk, 0x5A);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr)
        return 1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    auto start = std::chrono::steady_clock::now();
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    for (long i = 0; ok && i < mebibytes; ++i)
        ok = EVP_DigestUpdate(ctx, data.data(), chunk) == 1;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return 1;
    std::printf("%s: SHA-256 over %ld MiB in %.3f s = %.1f MB/s\n", OpenSSL_version(OPENSSL_VERSION), mebibytes,
                seconds, mebibytes * 1.048576 / seconds);
    return 0;
}
