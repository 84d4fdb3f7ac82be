// AutoBuff: exact growth, the size limit, and the NUL kept after the content.
#include "auto_buff.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace {

const char kLineBreak[] = "\r\n";
const int kLineBreakPosition = 30;

// Storage goes back zeroed: the buffers carry passphrases, and a secret must not outlive its use
// in memory that was handed back. The volatile writes keep the compiler from dropping the loop.
void freeStorage(unsigned char* storage, int size) {
    if (storage == nullptr)
        return;
    volatile unsigned char* bytes = storage;
    for (int i = 0; i < size; ++i)
        bytes[i] = 0;
    delete[] storage;
}

} // namespace

AutoBuff::AutoBuff() : sizeLimit(kDefaultSizeLimit), capacity(0), length(0), data(nullptr) {}

AutoBuff::~AutoBuff() {
    freeStorage(data, capacity);
}

bool AutoBuff::resize(int newCapacity, bool keepContent) {
    if (newCapacity < 1) {
        freeStorage(data, capacity);
        data = nullptr;
        capacity = 0;
        length = 0;
        return true;
    }
    if (newCapacity == capacity)
        return true;
    if (newCapacity > sizeLimit)
        return false;
    unsigned char* storage = new (std::nothrow) unsigned char[newCapacity];
    if (storage == nullptr)
        return false;
    if (data != nullptr) {
        int kept = 0;
        if (keepContent && length > 0) {
            kept = length < newCapacity ? length : newCapacity;
            for (int i = 0; i < kept; ++i)
                storage[i] = data[i];
        }
        length = kept;
        freeStorage(data, capacity);
    }
    capacity = newCapacity;
    data = storage;
    return true;
}

bool AutoBuff::assign(const void* source, int count) {
    if (source == nullptr || count < 1)
        return resize(0, false);
    clear();
    // count + 1 must not overflow; a count at the limit or above could never fit anyway.
    if (count >= sizeLimit)
        return false;
    if (capacity < count + 1 && !resize(count + 1, false))
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(source);
    for (int i = 0; i < count; ++i)
        data[i] = bytes[i];
    length = count;
    data[length] = 0;
    return true;
}

bool AutoBuff::append(const void* source, int count) {
    if (source == nullptr || count < 1)
        return false;
    if (count > sizeLimit - length - 1)
        return false;
    if (capacity < length + count + 1 && !resize(length + count + 1, true))
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(source);
    for (int i = 0; i < count; ++i)
        data[length + i] = bytes[i];
    length += count;
    data[length] = 0;
    return true;
}

bool AutoBuff::insertGap(int position, int count) {
    if (count < 1 || position < 0 || position >= length)
        return false;
    // Backwards, so that nothing is overwritten before it has moved; the byte at
    // index length (the NUL) moves too when it is inside the storage. Bytes whose
    // new place would be at or beyond the capacity are dropped. The comparisons
    // are written as differences so that a huge count cannot overflow.
    for (int i = length; i >= position; --i) {
        if (count < capacity - i)
            data[i + count] = data[i];
    }
    length = count < capacity - length ? length + count : capacity;
    return true;
}

bool AutoBuff::insertLineBreak(int count) {
    if (count < 1)
        return false;
    if (count > static_cast<int>(sizeof kLineBreak) - 1)
        count = static_cast<int>(sizeof kLineBreak) - 1;
    if (length <= kLineBreakPosition)
        return append(kLineBreak, count);
    if (capacity < length + count + 1 && !resize(length + count + 1, true))
        return false;
    if (!insertGap(kLineBreakPosition, count))
        return false;
    for (int i = 0; i < count; ++i)
        data[kLineBreakPosition + i] = static_cast<unsigned char>(kLineBreak[i]);
    return terminate();
}

bool AutoBuff::terminate() {
    if (length == capacity && !resize(capacity + 1, true))
        return false;
    data[length] = 0;
    return true;
}

bool AutoBuff::setLen(int newLength) {
    if (data == nullptr || newLength < 0 || newLength > capacity)
        return false;
    length = newLength;
    return true;
}

void AutoBuff::clear() {
    length = 0;
    if (data != nullptr)
        data[0] = 0;
}

void AutoBuff::adopt(AutoBuff& other) {
    if (&other == this)
        return;
    freeStorage(data, capacity);
    data = other.data;
    capacity = other.capacity;
    length = other.length;
    other.data = nullptr;
    other.capacity = 0;
    other.length = 0;
}

bool AutoBuff::format(const char* formatText, ...) {
    if (formatText == nullptr)
        return false;
    va_list args;
    va_start(args, formatText);
    va_list counting;
    va_copy(counting, args);
    int count = std::vsnprintf(nullptr, 0, formatText, counting);
    va_end(counting);
    bool done = false;
    // A count at the limit or above cannot fit (and count + 1 could overflow).
    if (count >= 1 && count < sizeLimit && (capacity > count || resize(count + 1, false))) {
        int written = std::vsnprintf(reinterpret_cast<char*>(data), static_cast<size_t>(capacity), formatText, args);
        if (written >= 0 && written < capacity) {
            length = written;
            done = true;
        } else {
            clear();
        }
    }
    va_end(args);
    return done;
}
