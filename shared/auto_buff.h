// AutoBuff: the growable, size-limited, NUL-terminated byte buffer that carries every text and byte string.
#pragma once

class AutoBuff {
public:
    enum { kDefaultSizeLimit = 0xFFFF };

    AutoBuff();
    virtual ~AutoBuff();

    bool resize(int newCapacity, bool keepContent);
    bool assign(const void* source, int count);
    bool append(const void* source, int count);
    bool insertGap(int position, int count);
    bool insertLineBreak(int count);
    bool terminate();
    bool setLen(int newLength);
    void clear();
    void adopt(AutoBuff& other);
    bool format(const char* formatText, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Signature text cleaners: keep only the bytes of one text form, in place; return the new length.
    int keepBase64Chars();
    int keepHexDigits();

    int getSizeLimit() const { return sizeLimit; }
    int getCapacity() const { return capacity; }
    int getLength() const { return length; }
    unsigned char* getData() { return data; }
    const unsigned char* getData() const { return data; }
    char* getText() { return reinterpret_cast<char*>(data); }
    const char* getText() const { return reinterpret_cast<const char*>(data); }
    bool hasContent() const { return data != nullptr && length > 0; }

    // Releases the storage and empties the buffer; the size limit stays.
    void release() { resize(0, false); }

private:
    AutoBuff(const AutoBuff&) = delete;
    AutoBuff& operator=(const AutoBuff&) = delete;

    int keepBytesOf(const bool (&keep)[256]);

    int sizeLimit;
    int capacity;
    int length;
    unsigned char* data;
};
