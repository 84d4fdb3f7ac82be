// Start-up checks: the balloon preference from the registry, and libcrypto's providers.
#include "startup.h"

#include <windows.h>

#include <openssl/opensslv.h>
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
#include <openssl/provider.h>
#endif

namespace {

const char kExplorerAdvancedKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
const char kBalloonTipsValue[] = "EnableBalloonTips";

} // namespace

bool readBalloonPreference() {
    bool balloons = true;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kExplorerAdvancedKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return balloons;
    // The type is not checked: a shorter value lands in the low bytes of the zeroed word, and a
    // longer one makes the query fail.
    DWORD word = 0;
    DWORD size = sizeof word;
    if (RegQueryValueExA(key, kBalloonTipsValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&word), &size) ==
        ERROR_SUCCESS)
        balloons = word != 0;
    RegCloseKey(key);
    return balloons;
}

void loadCryptoProviders() {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    // Loading the legacy provider alone would hide the default one: load both. They stay loaded
    // until OPENSSL_cleanup at exit.
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
#endif
}
