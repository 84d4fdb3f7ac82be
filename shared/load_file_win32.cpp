// loadFileIntoBuff over the Win32 file API.
#include "load_file.h"

#include "auto_buff.h"

#include <windows.h>

// Clears the target first, so each failure below leaves it with no content; the file's size,
// raised to minimumRequest, plus one byte for the NUL must then fit within the target's size
// limit.
int loadFileIntoBuff(const char* path, AutoBuff& target, int minimumRequest) {
    target.clear();
    if (path == nullptr)
        return kLoadNoPath;
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kLoadCannotOpen;

    // The whole size counts: a file of 4 GiB or more must not pass for its low 32 bits.
    LARGE_INTEGER size;
    unsigned long long request = 0;
    // A size that cannot be read, or a negative one, is treated as too large rather than guessed.
    bool sizeKnown = GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0;
    if (sizeKnown) {
        request = static_cast<unsigned long long>(size.QuadPart);
        if (minimumRequest > 0 && static_cast<unsigned long long>(minimumRequest) > request)
            request = static_cast<unsigned long long>(minimumRequest);
    }
    // The sum is taken in 64 bits. With the standard limit of 65535, a 65534-byte file passes
    // (65534 + 1 = 65535) and a 65535-byte one fails.
    if (!sizeKnown || request + 1 > static_cast<unsigned long long>(target.getSizeLimit())) {
        CloseHandle(file);
        return kLoadTooLarge;
    }
    int wanted = static_cast<int>(request);
    // The buffer grows, keeping what it holds, only when it lacks room for the bytes and the NUL.
    // A larger existing capacity is reused as is.
    if (target.getCapacity() < wanted + 1 && !target.resize(wanted + 1, true)) {
        CloseHandle(file);
        return kLoadTooLarge;
    }

    DWORD bytesRead = 0;
    // One read asks for `wanted` bytes. When minimumRequest raised `wanted` above the file size,
    // bytesRead is just the file size.
    if (!ReadFile(file, target.getData(), static_cast<DWORD>(wanted), &bytesRead, nullptr)) {
        CloseHandle(file);
        return kLoadReadFailed;
    }
    int result = static_cast<int>(bytesRead);
    if (result >= 0 && result <= target.getCapacity())
        target.setLen(result);
    target.terminate();
    CloseHandle(file);
    return result;
}
