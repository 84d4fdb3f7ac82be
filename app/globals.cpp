// Definitions of the shared state. Within this file static initialisation runs top to bottom and
// exit-time destruction bottom to top, so the work buffer goes first and the public key last.
#include "globals.h"

const EVP_MD* g_digestTable[kDigestChoices] = {EVP_sha1(), EVP_sha224(), EVP_sha256(), EVP_sha384(), EVP_sha512()};

PKey g_publicKey;
PKey g_privateKey;
Tesvar::DigestCtx g_digestCtx;
AutoBuff g_workBuff;

bool g_fileMode = false;
char g_messageFilePath[kPathCapacity] = {};
bool g_balloonStyle = false;
