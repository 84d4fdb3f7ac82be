// In-memory test keys of every kind the key holder describes.
#include "test_keys.h"

#include <openssl/bn.h>
#include <openssl/dh.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

// Takes the context and frees it on every path. A null context from keygenCtx gives a null key, so
// callers can chain the two calls without a check. A failed generation resets the key to null.
EVP_PKEY* keygen(EVP_PKEY_CTX* ctx) {
    EVP_PKEY* key = nullptr;
    if (ctx != nullptr && EVP_PKEY_keygen(ctx, &key) != 1)
        key = nullptr;
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// Returns null when the context cannot be made or keygen initialisation fails; in the second case
// it frees the context first.
EVP_PKEY_CTX* keygenCtx(int id) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(id, nullptr);
    if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) != 1) {
        EVP_PKEY_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// Shared by RSA and RSA-PSS. The result of the bit-size setter is not checked, so a failure there
// shows only at generation.
EVP_PKEY* rsaKey(int id) {
    EVP_PKEY_CTX* ctx = keygenCtx(id);
    if (ctx != nullptr)
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048);
    return keygen(ctx);
}

// A named-curve EC key: the curve NID is set on the keygen context itself, with no separate
// parameter step.
EVP_PKEY* ecKey(int curve) {
    EVP_PKEY_CTX* ctx = keygenCtx(EVP_PKEY_EC);
    if (ctx != nullptr)
        EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, curve);
    return keygen(ctx);
}

// Keys whose parameters come first: DSA and DH.
EVP_PKEY* fromParams(int id, int bitsOrGroup) {
    // Stage one generates parameters: DSA from a bit size, DH from a named group NID. A failure at
    // any point returns null.
    EVP_PKEY_CTX* paramCtx = EVP_PKEY_CTX_new_id(id, nullptr);
    EVP_PKEY* params = nullptr;
    if (paramCtx != nullptr && EVP_PKEY_paramgen_init(paramCtx) == 1) {
        if (id == EVP_PKEY_DSA)
            EVP_PKEY_CTX_set_dsa_paramgen_bits(paramCtx, bitsOrGroup);
        else
            EVP_PKEY_CTX_set_dh_nid(paramCtx, bitsOrGroup);
        if (EVP_PKEY_paramgen(paramCtx, &params) != 1)
            params = nullptr;
    }
    EVP_PKEY_CTX_free(paramCtx);
    if (params == nullptr)
        return nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(params, nullptr);
    // The new context holds its own reference to the parameters, so they can be freed at once.
    EVP_PKEY_free(params);
    if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) != 1) {
        EVP_PKEY_CTX_free(ctx);
        ctx = nullptr;
    }
    return keygen(ctx);
}

// A P-256 key whose curve is given by its parameters alone, with no name. The generator is copied
// through its coordinates: the named group's point may use another internal method.
EVP_PKEY* explicitCurveKey() {
    EC_GROUP* named = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    BIGNUM* p = BN_new();
    BIGNUM* a = BN_new();
    BIGNUM* b = BN_new();
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    EC_GROUP* group = nullptr;
    EC_POINT* generator = nullptr;
    EC_KEY* ec = EC_KEY_new();
    EVP_PKEY* key = nullptr;
    // Each later step is chained with && so that a failure skips the rest. All resources are freed
    // together at the end, whatever happened.
    bool ready = named != nullptr && p != nullptr && a != nullptr && b != nullptr && x != nullptr &&
                 y != nullptr && ec != nullptr && EC_GROUP_get_curve(named, p, a, b, nullptr) == 1 &&
                 EC_POINT_get_affine_coordinates(named, EC_GROUP_get0_generator(named), x, y, nullptr) == 1;
    if (ready)
        group = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
    if (group != nullptr)
        generator = EC_POINT_new(group);
    ready = generator != nullptr && EC_POINT_set_affine_coordinates(group, generator, x, y, nullptr) == 1 &&
            EC_GROUP_set_generator(group, generator, EC_GROUP_get0_order(named), EC_GROUP_get0_cofactor(named)) == 1 &&
            EC_KEY_set_group(ec, group) == 1 && EC_KEY_generate_key(ec) == 1;
    if (ready) {
        key = EVP_PKEY_new();
        // On success the EVP_PKEY owns the EC_KEY. ec is set to null so that EC_KEY_free below
        // does not free it a second time.
        if (key != nullptr && EVP_PKEY_assign_EC_KEY(key, ec) == 1) {
            ec = nullptr;
        } else {
            EVP_PKEY_free(key);
            key = nullptr;
        }
    }
    EC_KEY_free(ec);
    EC_POINT_free(generator);
    EC_GROUP_free(group);
    EC_GROUP_free(named);
    BN_free(p);
    BN_free(a);
    BN_free(b);
    BN_free(x);
    BN_free(y);
    return key;
}

// The two RSA 2048 kinds are generated separately, so they are different keys. kTestKeyKinds and
// unknown values give null.
EVP_PKEY* makeKey(TestKeyKind kind) {
    switch (kind) {
    case kTestRsa2048:
    case kTestRsa2048Other: return rsaKey(EVP_PKEY_RSA);
    case kTestRsaPss: return rsaKey(EVP_PKEY_RSA_PSS);
    case kTestDsa2048: return fromParams(EVP_PKEY_DSA, 2048);
    case kTestDh2048: return fromParams(EVP_PKEY_DH, NID_ffdhe2048);
    case kTestEcP256: return ecKey(NID_X9_62_prime256v1);
    case kTestEcP384: return ecKey(NID_secp384r1);
    case kTestEcP521: return ecKey(NID_secp521r1);
    case kTestEcExplicit: return explicitCurveKey();
    case kTestX25519: return keygen(keygenCtx(EVP_PKEY_X25519));
    case kTestX448: return keygen(keygenCtx(EVP_PKEY_X448));
    case kTestEd25519: return keygen(keygenCtx(EVP_PKEY_ED25519));
    case kTestEd448: return keygen(keygenCtx(EVP_PKEY_ED448));
    default: return nullptr;
    }
}

// One slot per kind, all null at first. The destructor frees each slot at exit; EVP_PKEY_free
// ignores the empty ones.
struct KeyCache {
    EVP_PKEY* keys[kTestKeyKinds] = {};
    ~KeyCache() {
        for (EVP_PKEY* key : keys)
            EVP_PKEY_free(key);
    }
};

KeyCache& cache() {
    // Made on first use and destroyed at program exit.
    static KeyCache keys;
    return keys;
}

} // namespace

EVP_PKEY* testKey(TestKeyKind kind) {
    // This is a reference into the cache, so the generated key is stored there. A failed
    // generation leaves null and is tried again on the next call. Callers must not free the
    // result.
    EVP_PKEY*& key = cache().keys[kind];
    if (key == nullptr)
        key = makeKey(kind);
    return key;
}

EVP_PKEY* publicCopy(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    // With a null output pointer, i2d_PUBKEY allocates the DER itself. A failure gives a length
    // below 1.
    int length = i2d_PUBKEY(key, &der);
    if (length < 1)
        return nullptr;
    // d2i_PUBKEY advances the pointer it is given, so a separate cursor keeps der intact for
    // OPENSSL_free.
    const unsigned char* cursor = der;
    EVP_PKEY* copy = d2i_PUBKEY(nullptr, &cursor, length);
    OPENSSL_free(der);
    return copy;
}
