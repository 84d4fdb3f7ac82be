// Blank normalisation and removal, UTF-8 decoding and percent coding, all in one pass.
#include "text_transforms.h"

#include "codecs.h"

namespace {

// Continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Controls, space, DEL, the five unassigned positions of code page 1252, no-break space, soft hyphen.
bool isAnsiBlank(unsigned char b) {
    // Bytes 0x01 to 0x20 take in every C0 control and the space. NUL is never a blank, because it
    // ends every walk.
    if (b >= 0x01 && b <= 0x20)
        return true;
    switch (b) {
    case 0x7F: case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D: case 0xA0: case 0xAD:
        return true;
    default:
        return false;
    }
}

// The range 0x7F to 0xA0 takes in DEL, the C1 controls and the no-break space; 0xAD is the soft
// hyphen.
bool isUnicodeBlank(int codePoint) {
    return (codePoint >= 0x01 && codePoint <= 0x20) || (codePoint >= 0x7F && codePoint <= 0xA0) ||
           codePoint == 0xAD;
}

// Every other byte is percent-encoded, including each byte of a multi-byte UTF-8 character.
bool isUnreserved(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~';
}

// Drops a trailing space, writes the NUL and returns the length.
int finishNormalized(char* text, int written) {
    // A space is written only after a non-blank, so at most one trailing space can remain and a
    // single check removes it.
    if (written > 0 && text[written - 1] == ' ')
        --written;
    text[written] = 0;
    return written;
}

} // namespace

int utf8Decode(const char* text, int* codePoint) {
    if (text == nullptr)
        return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
    int value;
    int count;
    // At the NUL this returns 0 without reading further, which is how the callers' walks stop.
    if (b[0] == 0) {
        value = 0;
        count = 0;
    } else if (b[0] < 0x80) {
        value = b[0];
        count = 1;
    } else if (b[0] >= 0xC0 && b[0] <= 0xDF) {
        // A NUL in the place of a continuation byte fails this check. Because the checks
        // short-circuit, no byte after the terminator is read.
        if (!isContinuation(b[1]))
            return kUtf8BadContinuation;
        value = ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
        if (value < 0x80)
            return kUtf8Overlong;
        count = 2;
    } else if (b[0] >= 0xE0 && b[0] <= 0xEF) {
        if (!isContinuation(b[1]) || !isContinuation(b[2]))
            return kUtf8BadContinuation;
        value = ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
        if (value < 0x800)
            return kUtf8Overlong;
        count = 3;
    } else if (b[0] >= 0xF0 && b[0] <= 0xF7) {
        if (!isContinuation(b[1]) || !isContinuation(b[2]) || !isContinuation(b[3]))
            return kUtf8BadContinuation;
        value = ((b[0] & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) | (b[3] & 0x3F);
        if (value < 0x10000)
            return kUtf8Overlong;
        count = 4;
    } else {
        // Bytes 0x80 to 0xBF (stray continuations) and 0xF8 to 0xFF are not lead bytes.
        return kUtf8BadFirstByte;
    }
    if (codePoint != nullptr)
        *codePoint = value;
    return count;
}

int normalizeBlanksAnsi(char* text) {
    if (text == nullptr)
        return 0;
    int written = 0;
    // The walk reads and writes the same array. `written` never passes `read`, so bytes only move
    // left, over bytes already read.
    for (const char* read = text; *read != 0; ++read) {
        // A blank becomes one space, and only after a non-blank. This drops leading blanks and
        // collapses runs: "\t a  b " becomes "a b".
        if (isAnsiBlank(static_cast<unsigned char>(*read))) {
            if (written > 0 && text[written - 1] != ' ')
                text[written++] = ' ';
        } else {
            text[written++] = *read;
        }
    }
    return finishNormalized(text, written);
}

int normalizeBlanksUtf8(char* text) {
    if (text == nullptr)
        return 0;
    int written = 0;
    int read = 0;
    for (;;) {
        int codePoint = 0;
        int count = utf8Decode(text + read, &codePoint);
        // The walk stops at the NUL or at the first invalid sequence. Since the NUL is then
        // written at `written`, everything from an invalid sequence onward is dropped.
        if (count <= 0)
            break;
        if (isUnicodeBlank(codePoint)) {
            if (written > 0 && text[written - 1] != ' ')
                text[written++] = ' ';
        } else {
            // Non-blank characters are copied whole, all 1 to 4 of their bytes.
            for (int i = 0; i < count; ++i)
                text[written++] = text[read + i];
        }
        read += count;
    }
    return finishNormalized(text, written);
}

int removeBlanks(char* text) {
    if (text == nullptr)
        return 0;
    int written = 0;
    int read = 0;
    for (;;) {
        int codePoint = 0;
        int count = utf8Decode(text + read, &codePoint);
        if (count <= 0)
            break;
        // Blanks are skipped with no space put in their place: " a\tb " becomes "ab".
        if (!isUnicodeBlank(codePoint)) {
            for (int i = 0; i < count; ++i)
                text[written++] = text[read + i];
        }
        read += count;
    }
    text[written] = 0;
    return written;
}

char* urlEncode(char* output, const char* input) {
    static const char kLowerHex[] = "0123456789abcdef";
    if (output == nullptr || input == nullptr)
        return nullptr;
    char* out = output;
    // Each unreserved byte takes 1 output byte and every other byte takes 3, in lower-case hex.
    // For example, ' ' becomes "%20" and 0xC3 becomes "%c3".
    for (const unsigned char* in = reinterpret_cast<const unsigned char*>(input); *in != 0; ++in) {
        if (isUnreserved(*in)) {
            *out++ = static_cast<char>(*in);
        } else {
            *out++ = '%';
            *out++ = kLowerHex[*in >> 4];
            *out++ = kLowerHex[*in & 0x0F];
        }
    }
    *out = 0;
    // The caller takes the encoded length as this pointer minus `output`.
    return out;
}

int urlDecode(char* text) {
    if (text == nullptr)
        return 0;
    int written = 0;
    int read = 0;
    while (text[read] != 0) {
        // The low digit is read only when the high one is valid. "%4" or "%zz" is not a valid
        // escape, so its '%' is copied as it is.
        if (text[read] == '%') {
            int high = hexDigitValue(static_cast<unsigned char>(text[read + 1]));
            int low = high >= 0 ? hexDigitValue(static_cast<unsigned char>(text[read + 2])) : -1;
            if (high >= 0 && low >= 0) {
                // For example, "%2f" gives 2 * 16 + 15 = 47, which is '/'. "%00" puts a NUL inside
                // the text, and that NUL counts in the returned length.
                text[written++] = static_cast<char>(high * 16 + low);
                read += 3;
                continue;
            }
        }
        text[written++] = text[read++];
    }
    text[written] = 0;
    return written;
}
