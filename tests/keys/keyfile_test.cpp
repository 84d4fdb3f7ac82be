// Key file loading against the fixtures of make-fixtures.sh: slots, type texts and fingerprints of
// every form, passphrases, bad inputs, and no libcrypto allocation left behind by a load.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "tests/keys/expect_table.h"
#include "shared/auto_buff.h"
#include "shared/tesvar-11/key_file.h"
#include "shared/tesvar-11/pkey.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// --- Counting libcrypto's allocations ---------------------------------------------------------------
// Every allocation libcrypto makes goes through these, so `liveAllocations` is the number of blocks
// libcrypto holds at any moment.
long liveAllocations = 0;

void* countingMalloc(size_t size, const char*, int) {
    void* block = std::malloc(size);
    if (block != nullptr)
        ++liveAllocations;
    return block;
}

void* countingRealloc(void* block, size_t size, const char* file, int line) {
    if (block == nullptr)
        return countingMalloc(size, file, line);
    if (size == 0) {
        std::free(block);
        --liveAllocations;
        return nullptr;
    }
    // A failed realloc leaves the old block live; a moved one is still one block.
    return std::realloc(block, size);
}

void countingFree(void* block, const char*, int) {
    if (block != nullptr) {
        --liveAllocations;
        std::free(block);
    }
}

OSSL_PROVIDER* defaultProvider = nullptr;
OSSL_PROVIDER* legacyProvider = nullptr;

// --- The expectations table --------------------------------------------------------------------------
std::string fixtureDir = "keyfile-fixtures";

// Read once; an unreadable or malformed table is reported by the test that uses it.
const std::vector<KeyExpectation>& expectations() {
    static std::vector<KeyExpectation> rows;
    static bool read = false;
    if (read)
        return rows;
    read = true;
    std::FILE* f = std::fopen((fixtureDir + "/expect.tsv").c_str(), "rb");
    if (f == nullptr)
        return rows;
    std::string table;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        table.append(buffer, got);
    std::fclose(f);
    rows = parseExpectTable(table);
    return rows;
}

std::string pathOf(const std::string& file) { return fixtureDir + "/" + file; }

std::string describe(EVP_PKEY* key) {
    AutoBuff out;
    describeKeyType(out, key);
    return out.hasContent() ? std::string(out.getText(), static_cast<size_t>(out.getLength())) : std::string();
}

std::string fingerprintOf(EVP_PKEY* key) {
    PKey holder;
    holder.assign(key);
    AutoBuff out;
    if (!holder.fingerprint(out, nullptr) || !out.hasContent())
        return std::string();
    return std::string(out.getText(), static_cast<size_t>(out.getLength()));
}

// The row as a message: its line in the table, file and passphrase (escaped as in the table).
std::string label(const KeyExpectation& row) {
    std::string pass;
    for (unsigned char c : row.passphrase) {
        char hex[8];
        if (c < 0x20 || c >= 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            pass += hex;
        } else {
            pass += static_cast<char>(c);
        }
    }
    return "expect.tsv:" + std::to_string(row.line) + " " + row.file + " with passphrase \"" + pass + "\"";
}

// Loads a row's file and drops what it gave, leaving libcrypto's error queue empty.
void loadAndDrop(const KeyExpectation& row) {
    {
        Tesvar::KeyFileKeys keys;
        Tesvar::readKeyFile(pathOf(row.file).c_str(), row.passphrase.c_str(), keys);
    }
    ERR_clear_error();
}

} // namespace

TEST_CASE("libcrypto's default and legacy providers are loaded") {
    // Legacy PKCS#12 stores (RC2-40 certificates) open only with the legacy provider.
    CHECK(defaultProvider != nullptr);
    CHECK(legacyProvider != nullptr);
}

TEST_CASE("every key file fills the expected slots with the expected type text and fingerprint") {
    const std::vector<KeyExpectation>& rows = expectations();
    REQUIRE_MESSAGE(!rows.empty(), "no expectations in " << fixtureDir << "/expect.tsv");
    for (const KeyExpectation& row : rows) {
        INFO(label(row));
        Tesvar::KeyFileKeys keys;
        bool loaded = Tesvar::readKeyFile(pathOf(row.file).c_str(), row.passphrase.c_str(), keys);
        CHECK(loaded == (row.fillsPublic() || row.fillsPrivate()));
        CHECK((keys.publicKey != nullptr) == row.fillsPublic());
        CHECK((keys.privateKey != nullptr) == row.fillsPrivate());
        // A store that fills both slots holds a key pair: both show the same type and fingerprint.
        for (EVP_PKEY* key : {keys.publicKey, keys.privateKey}) {
            if (key == nullptr)
                continue;
            CHECK(describe(key) == row.type);
            CHECK(fingerprintOf(key) == row.fingerprint);
        }
        ERR_clear_error();
    }
}

TEST_CASE("a load leaves no libcrypto allocation behind, whatever it finds") {
    const std::vector<KeyExpectation>& rows = expectations();
    REQUIRE(!rows.empty());
    // The providers loaded in main() hold blocks: proof that libcrypto allocates through the counter.
    REQUIRE(liveAllocations > 0);
    // The first pass lets libcrypto make its one-time allocations (error state, method caches,
    // decoders, the legacy algorithms) for every kind of file; the second counts.
    for (const KeyExpectation& row : rows)
        loadAndDrop(row);
    for (const KeyExpectation& row : rows) {
        INFO(label(row));
        long before = liveAllocations;
        loadAndDrop(row);
        CHECK(liveAllocations == before);
    }
}

#ifdef _WIN32
TEST_CASE("a key file held open without sharing is passed over") {
    // One file that would stop at the first step and one that would go on to the last.
    for (const char* file : {"ecp256.pub.pem", "rsa2048.p12"}) {
        INFO(file);
        std::string path = pathOf(file);
        const char* pass = "quill-pass";
        {
            Tesvar::KeyFileKeys keys;
            REQUIRE(Tesvar::readKeyFile(path.c_str(), pass, keys));
        }
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        {
            Tesvar::KeyFileKeys keys;
            CHECK_FALSE(Tesvar::readKeyFile(path.c_str(), pass, keys));
            CHECK(keys.publicKey == nullptr);
            CHECK(keys.privateKey == nullptr);
        }
        CloseHandle(held);
        Tesvar::KeyFileKeys keys;
        CHECK(Tesvar::readKeyFile(path.c_str(), pass, keys));
        ERR_clear_error();
    }
}
#endif

// Usage: keyfile_tests [FIXTURE_DIR] [doctest options]; FIXTURE_DIR defaults to keyfile-fixtures.
int main(int argc, char** argv) {
    // Before libcrypto allocates anything: it refuses new functions after its first allocation.
    if (!CRYPTO_set_mem_functions(countingMalloc, countingRealloc, countingFree)) {
        std::fprintf(stderr, "libcrypto allocated before main(): its allocations cannot be counted\n");
        return 2;
    }
    defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");

    // The first argument that is not an option names the fixture folder; doctest gets the others.
    std::vector<char*> args;
    bool dirGiven = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && !dirGiven && argv[i][0] != '-') {
            fixtureDir = argv[i];
            dirGiven = true;
        } else {
            args.push_back(argv[i]);
        }
    }

    doctest::Context context;
    context.applyCommandLine(static_cast<int>(args.size()), args.data());
    int result = context.run();

    if (legacyProvider != nullptr)
        OSSL_PROVIDER_unload(legacyProvider);
    if (defaultProvider != nullptr)
        OSSL_PROVIDER_unload(defaultProvider);
    OPENSSL_cleanup();
    std::printf("libcrypto blocks still allocated after OPENSSL_cleanup: %ld\n", liveAllocations);
    return result;
}
