// Tesvar::DigestCtx: init with digest and padding, final into an AutoBuff; and the error queue as text.
#include "digest_ctx.h"

#include "../auto_buff.h"
#include "pkey.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include <cstring>

// Indexed in list order, like g_paddingNames. Each entry reaches init as paddingCode, which sets
// the padding only for a code above zero.
const int g_paddingTable[kPaddingChoices] = {RSA_PKCS1_PADDING, RSA_X931_PADDING, RSA_PKCS1_PSS_PADDING};
const char* const g_digestNames[kDigestChoices] = {"SHA1", "SHA224", "SHA256", "SHA384", "SHA512"};
const char* const g_paddingNames[kPaddingChoices] = {"PKCS1", "X931", "PSS"};

namespace Tesvar {

// EVP_MD_CTX_new may give null, so every method checks mdCtx before use. md starts null, and init
// refuses to run until the caller has set it.
DigestCtx::DigestCtx() : mdCtx(EVP_MD_CTX_new()), md(nullptr) {}

DigestCtx::~DigestCtx() {
    if (mdCtx != nullptr)
        EVP_MD_CTX_free(mdCtx);
}

// Shared by signInit and verifyInit. keyCtx is filled in by libcrypto and belongs to mdCtx, so it
// is not freed here.
bool DigestCtx::init(const PKey& key, int paddingCode, bool forSigning) {
    if (mdCtx == nullptr || md == nullptr)
        return false;
    EVP_PKEY_CTX* keyCtx = nullptr;
    int result = forSigning ? EVP_DigestSignInit(mdCtx, &keyCtx, md, nullptr, key.get())
                            : EVP_DigestVerifyInit(mdCtx, &keyCtx, md, nullptr, key.get());
    if (result != 1)
        return false;
    // Padding is set only when libcrypto returned a key context and a positive code was asked for.
    // A key that rejects the padding fails the whole init.
    if (keyCtx != nullptr && paddingCode > 0 && EVP_PKEY_CTX_set_rsa_padding(keyCtx, paddingCode) != 1)
        return false;
    return true;
}

bool DigestCtx::signInit(const PKey& key, int paddingCode) {
    return init(key, paddingCode, true);
}

bool DigestCtx::verifyInit(const PKey& key, int paddingCode) {
    return init(key, paddingCode, false);
}

bool DigestCtx::signFinal(AutoBuff& out) {
    out.clear();
    if (mdCtx == nullptr)
        return false;
    size_t size = 0;
    // The first call, with a null buffer, only asks for the largest signature size. The second
    // writes the signature and sets `size` to its real length, which may be shorter.
    if (EVP_DigestSignFinal(mdCtx, nullptr, &size) != 1 || size == 0)
        return false;
    // The signature and its NUL must fit within the limit, so `size` may be at most the limit
    // minus one.
    if (size >= static_cast<size_t>(out.getSizeLimit()))
        return false;
    int needed = static_cast<int>(size) + 1;
    if (out.getCapacity() < needed && !out.resize(needed, false))
        return false;
    if (EVP_DigestSignFinal(mdCtx, out.getData(), &size) != 1)
        return false;
    if (size > static_cast<size_t>(out.getCapacity()) || !out.setLen(static_cast<int>(size)))
        return false;
    return out.terminate();
}

bool DigestCtx::reset() {
    return mdCtx != nullptr && EVP_MD_CTX_reset(mdCtx) != 0;
}

} // namespace Tesvar

// ERR_error_string_n cuts each text to 255 characters plus a NUL. The texts are joined with no
// separator, and the queue is empty afterwards.
void collectErrorText(AutoBuff& out) {
    out.clear();
    char text[256];
    std::memset(text, 0, sizeof text);
    unsigned long code;
    while ((code = ERR_get_error()) != 0) {
        ERR_error_string_n(code, text, sizeof text);
        out.append(text, static_cast<int>(std::strlen(text)));
    }
}
