// The program-wide state shared by the window, the key loader and the sign and verify operations.
#pragma once

#include "../shared/auto_buff.h"
#include "../shared/tesvar-11/digest_ctx.h"
#include "../shared/tesvar-11/pkey.h"

enum { kPathCapacity = 260 };

extern PKey g_publicKey;
extern PKey g_privateKey;
extern Tesvar::DigestCtx g_digestCtx;
extern AutoBuff g_workBuff;

extern bool g_fileMode;
extern char g_messageFilePath[kPathCapacity];
extern bool g_balloonStyle;
