// loadFileIntoBuff: reads a whole (small) file into an AutoBuff.
#pragma once

class AutoBuff;

enum LoadFileResult {
    kLoadNoPath = -1,
    kLoadCannotOpen = -2,
    kLoadTooLarge = -3,
    kLoadReadFailed = -4,
};

// Reads the whole file at `path` (active code page) into `target`, opened without sharing.
// `minimumRequest` only ever enlarges the storage asked for; the whole file is always read.
// Returns the number of bytes read, or one of the LoadFileResult codes.
int loadFileIntoBuff(const char* path, AutoBuff& target, int minimumRequest = -1);
