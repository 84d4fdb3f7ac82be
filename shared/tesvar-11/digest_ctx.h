// Tesvar::DigestCtx, the signing and verifying context, the digest and padding choices, and error text.
#pragma once

#include <openssl/evp.h>

class AutoBuff;
class PKey;

namespace Tesvar {

class DigestCtx {
public:
    DigestCtx();
    virtual ~DigestCtx();

    // Streaming sign or verify with `md` and, when `paddingCode` > 0, that RSA padding.
    bool signInit(const PKey& key, int paddingCode);
    bool verifyInit(const PKey& key, int paddingCode);
    // The raw signature of everything fed since signInit, into `out` (terminated).
    bool signFinal(AutoBuff& out);
    bool reset();

    EVP_MD_CTX* mdCtx;
    const EVP_MD* md;

private:
    DigestCtx(const DigestCtx&) = delete;
    DigestCtx& operator=(const DigestCtx&) = delete;

    bool init(const PKey& key, int paddingCode, bool forSigning);
};

} // namespace Tesvar

// The choices of the digest and padding lists, in list order.
enum { kDigestChoices = 5, kPaddingChoices = 3 };
extern const EVP_MD* g_digestTable[kDigestChoices];
extern const int g_paddingTable[kPaddingChoices];
extern const char* const g_digestNames[kDigestChoices];
extern const char* const g_paddingNames[kPaddingChoices];

// Drains libcrypto's error queue into `out`, the texts run together, oldest first.
void collectErrorText(AutoBuff& out);
