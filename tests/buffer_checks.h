// Test helpers that look into an AutoBuff: its content as a string, and its terminating NUL.
#pragma once

#include "shared/auto_buff.h"

#include <string>

// The content bytes, embedded NULs included; empty when there is no storage.
inline std::string contentOf(const AutoBuff& b) {
    if (b.getData() == nullptr)
        return std::string();
    return std::string(b.getText(), static_cast<size_t>(b.getLength()));
}

// True when the byte after the content is the terminating NUL.
inline bool isTerminated(const AutoBuff& b) {
    return b.getData() != nullptr && b.getLength() < b.getCapacity() && b.getData()[b.getLength()] == 0;
}
