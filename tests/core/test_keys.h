// Keys for the core tests, generated in memory once per run and freed at exit.
#pragma once

#include <openssl/evp.h>

enum TestKeyKind {
    kTestRsa2048, kTestRsa2048Other, kTestRsaPss, kTestDsa2048, kTestDh2048, kTestEcP256, kTestEcP384,
    kTestEcP521, kTestEcExplicit, kTestX25519, kTestX448, kTestEd25519, kTestEd448,
    kTestKeyKinds
};

// The private key of a kind (owned by the fixture; never null unless generation failed).
EVP_PKEY* testKey(TestKeyKind kind);
// A new public-only copy of a key, through its DER SubjectPublicKeyInfo; the caller frees it.
EVP_PKEY* publicCopy(EVP_PKEY* key);
