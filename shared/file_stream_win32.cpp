// The File-mode chunk loop over ReadFile.
#include "file_stream.h"

FileStreamResult streamFileThrough(HANDLE file, EVP_MD_CTX* ctx, bool signing, unsigned char* chunkArea) {
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunkArea, kFileChunkSize, &got, nullptr))
            return kFileReadFailed;
        if (got > 0) {
            int updated = signing ? EVP_DigestSignUpdate(ctx, chunkArea, got) : EVP_DigestVerifyUpdate(ctx, chunkArea, got);
            if (updated != 1)
                return kFileContextFailed;
        }
        // A short read is the end of the file; a full one may be followed by more, or by nothing.
        if (got != kFileChunkSize)
            return kFileStreamed;
    }
}
