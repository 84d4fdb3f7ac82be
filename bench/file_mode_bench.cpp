// Speed and memory of File-mode signing and verifying (RSA-2048, SHA-256) against a bare SHA-256 loop
// over the same file.  Usage: file_mode_bench [MiB (default 1024)] [work file]
#include "app/globals.h"
#include "shared/file_stream.h"

#include <windows.h>
#include <psapi.h>

#include <openssl/rsa.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

HANDLE openForReading(const char* path) {
    return CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Writes `bytes` of pseudo-random data to `path` unless a file of that size is already there.
bool makeWorkFile(const char* path, unsigned long long bytes) {
    // An existing file of exactly the requested size is reused as it is, so repeated runs skip the
    // write; any other size is overwritten.
    HANDLE existing = openForReading(path);
    if (existing != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        bool same = GetFileSizeEx(existing, &size) && static_cast<unsigned long long>(size.QuadPart) == bytes;
        CloseHandle(existing);
        if (same)
            return true;
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // 1 << 17 words of 8 bytes make a 1 MiB block, refilled with fresh xorshift output before each
    // write.
    std::vector<unsigned long long> block(1 << 17);
    unsigned long long state = 0x9E3779B97F4A7C15ULL;
    bool ok = true;
    for (unsigned long long written = 0; ok && written < bytes;) {
        for (unsigned long long& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // Each write is a full 1 MiB block, except the last one, which is cut to the bytes still
        // missing.
        DWORD chunk = static_cast<DWORD>(bytes - written < block.size() * 8 ? bytes - written : block.size() * 8);
        DWORD done = 0;
        ok = WriteFile(file, block.data(), chunk, &done, nullptr) && done == chunk;
        written += chunk;
    }
    CloseHandle(file);
    return ok;
}

// The limit: SHA-256 over the file read in large pieces, with nothing else around it.
double bareSha256Seconds(const char* path) {
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // QM_BARE_PIECE sets the read size in bytes. A value that reads as 0 gives an empty buffer, so
    // the first read returns 0 bytes and only empty input is hashed.
    const char* pieceSize = std::getenv("QM_BARE_PIECE");
    std::vector<unsigned char> buffer(pieceSize != nullptr ? std::strtoul(pieceSize, nullptr, 10) : 1 << 20);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    auto start = Clock::now();
    bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    DWORD got = 0;
    while (ok && ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
        ok = EVP_DigestUpdate(ctx, buffer.data(), got) == 1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    ok = ok && EVP_DigestFinal_ex(ctx, digest, nullptr) == 1;
    double seconds = secondsSince(start);
    EVP_MD_CTX_free(ctx);
    CloseHandle(file);
    return ok ? seconds : -1;
}

// The program's File-mode path: open without sharing, init, the chunk loop through the work buffer,
// final. Signs into `signature`, or verifies it.
double fileModeSeconds(const char* path, bool signing, AutoBuff& signature) {
    // Timing starts before the open and the buffer sizing, so both count toward this run's time.
    auto start = Clock::now();
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // The buffer is only grown, never shrunk; resize with false drops its content, which the chunk
    // loop does not need. kFileChunkSize (10240) is below the default size limit, so the resize
    // can fit.
    if (g_workBuff.getCapacity() < kFileChunkSize && !g_workBuff.resize(kFileChunkSize, false)) {
        CloseHandle(file);
        return -1;
    }
    g_digestCtx.reset();
    g_digestCtx.md = EVP_sha256();
    bool ok = signing ? g_digestCtx.signInit(g_privateKey, RSA_PKCS1_PADDING)
                      : g_digestCtx.verifyInit(g_publicKey, RSA_PKCS1_PADDING);
    // Only kFileStreamed counts as success: a read that fails part-way has not fed the whole file,
    // so the final step is skipped.
    ok = ok && streamFileThrough(file, g_digestCtx.mdCtx, signing, g_workBuff.getData()) == kFileStreamed;
    CloseHandle(file);
    if (signing)
        ok = ok && g_digestCtx.signFinal(signature);
    else
        ok = ok && EVP_DigestVerifyFinal(g_digestCtx.mdCtx, signature.getData(),
                                         static_cast<size_t>(signature.getLength())) == 1;
    double seconds = secondsSince(start);
    return ok ? seconds : -1;
}

// A fresh 2048-bit key on each run; null when the context, the init, the size setting or the
// generation fails, since `key` stays null in each of those cases.
EVP_PKEY* makeRsaKey() {
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048) == 1)
        EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// Peak working set of the process in MiB, or -1 when the query fails.
double peakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

} // namespace

int main(int argc, char** argv) {
    // A first argument that is not a number reads as 0 and ends the run with exit code 2.
    long mebibytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    const char* path = argc > 2 ? argv[2] : "file-mode-bench.bin";
    if (mebibytes < 1)
        return 2;
    // MiB to bytes: the default 1024 gives 1024 << 20 = 1073741824 bytes.
    unsigned long long bytes = static_cast<unsigned long long>(mebibytes) << 20;
    if (!makeWorkFile(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    EVP_PKEY* key = makeRsaKey();
    if (key == nullptr)
        return 1;
    // Both globals get the same generated key, so verifying uses the public half of the key that
    // signed.
    g_privateKey.assign(key);
    g_publicKey.assign(key);
    EVP_PKEY_free(key);

    // The peak is read before any run and again after all three, so the difference shows what the
    // runs themselves added.
    double before = peakWorkingSetMiB();
    double bare = bareSha256Seconds(path);
    AutoBuff signature;
    double sign = fileModeSeconds(path, true, signature);
    double verify = fileModeSeconds(path, false, signature);
    double peak = peakWorkingSetMiB();
    g_privateKey.release();
    g_publicKey.release();
    // Every run reports -1 when it fails, so a single check covers the bare loop, the signing and
    // the verifying.
    if (bare <= 0 || sign <= 0 || verify <= 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }

    // Rates are in decimal megabytes: 1024 MiB is 1073.741824 MB. A ratio below 1 means File mode
    // ran slower than the bare loop.
    double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("file: %ld MiB\n", mebibytes);
    std::printf("bare SHA-256 loop:   %8.1f MB/s  (%.3f s)\n", megabytes / bare, bare);
    std::printf("File-mode sign:      %8.1f MB/s  (%.3f s)  ratio %.3f\n", megabytes / sign, sign, bare / sign);
    std::printf("File-mode verify:    %8.1f MB/s  (%.3f s)  ratio %.3f\n", megabytes / verify, verify, bare / verify);
    std::printf("peak working set:    %8.1f MiB  (%.1f MiB before the runs)\n", peak, before);
    return 0;
}
