// Feeding a whole file, chunk by chunk, to a signing or verifying context.
#pragma once

#include <windows.h>

#include <openssl/evp.h>

enum { kFileChunkSize = 10240 };

enum FileStreamResult {
    kFileStreamed,       // every byte of the file went through the context
    kFileReadFailed,     // a read failed part-way: what went through is not the whole file
    kFileContextFailed,  // the context refused its init or a chunk
};

// Reads `file` from its current position to its end in chunks of kFileChunkSize bytes into
// `chunkArea` and passes each chunk to EVP_DigestSignUpdate or EVP_DigestVerifyUpdate on `ctx`.
FileStreamResult streamFileThrough(HANDLE file, EVP_MD_CTX* ctx, bool signing, unsigned char* chunkArea);
