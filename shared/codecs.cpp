// Base64 (RFC 4648 alphabet, "=" padding, one line) and upper-case hexadecimal, and their cleaners.
#include "codecs.h"

#include "auto_buff.h"

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHexDigits[] = "0123456789ABCDEF";

// Decode table for the characters "+" (0x2B) to "z" (0x7A): alphabet values, 0 for "=",
// 127 for everything else.
const int kDecodeFirst = '+';
// The table spans 0x2B to 0x7A, 80 entries, which covers every alphabet character and "=".
const int kDecodeLast = 'z';
const int kInvalid = 127;

struct Base64DecodeTable {
    unsigned char value[kDecodeLast - kDecodeFirst + 1];
    Base64DecodeTable() {
        // Every entry starts as invalid. The 64 alphabet entries then get their values, and "="
        // gets 0, so it decodes as zero bits.
        for (unsigned char& v : value)
            v = kInvalid;
        for (int i = 0; i < 64; ++i)
            value[kBase64Alphabet[i] - kDecodeFirst] = static_cast<unsigned char>(i);
        value['=' - kDecodeFirst] = 0;
    }
};

// The table is built once, during static initialisation.
const Base64DecodeTable kDecodeTable;

// The value of one Base64 character, or -1 when it is not one.
int base64Value(unsigned char c) {
    if (c < kDecodeFirst || c > kDecodeLast)
        return -1;
    int v = kDecodeTable.value[c - kDecodeFirst];
    // kInvalid (127) fails the v < 64 test and becomes -1, while "=" passes as 0.
    return v < 64 ? v : -1;
}

struct ByteSet {
    bool keep[256];
    // keep() value-initialises all 256 flags to false, so only the listed bytes are kept.
    explicit ByteSet(const char* members) : keep() {
        for (const char* p = members; *p != 0; ++p)
            keep[static_cast<unsigned char>(*p)] = true;
    }
};

const ByteSet kBase64Chars("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
const ByteSet kHexChars("0123456789ABCDEFabcdef");

} // namespace

// Three bytes make one group of four characters, and a partial group counts as a whole one: 5
// bytes give 2 groups, so 8 characters.
int base64EncodedSize(int length) {
    // Also 0 when the text would be longer than an int can count.
    if (length < 0 || length / 3 + (length % 3 != 0) > 0x7FFFFFFF / 4)
        return 0;
    return 4 * (length / 3 + (length % 3 != 0));
}

int base64Encode(char* output, int capacity, const unsigned char* input, int length) {
    int textLength = base64EncodedSize(length);
    // Encoding in place is refused, because the text is longer than its input and would overwrite
    // bytes not yet read.
    if (output == nullptr || input == nullptr || static_cast<const void*>(output) == input || length < 1 ||
        textLength < 1 || capacity < textLength)
        return 0;
    char* out = output;
    for (int i = 0; i < length; i += 3) {
        // A final group may hold 1 or 2 bytes. Missing bytes read as 0, and their character
        // positions become "=": with 4 bytes, the second group ends in "==".
        int remaining = length - i;
        unsigned b0 = input[i];
        unsigned b1 = remaining >= 2 ? input[i + 1] : 0;
        unsigned b2 = remaining >= 3 ? input[i + 2] : 0;
        *out++ = kBase64Alphabet[b0 >> 2];
        *out++ = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = remaining >= 2 ? kBase64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        *out++ = remaining >= 3 ? kBase64Alphabet[b2 & 0x3F] : '=';
    }
    if (capacity > textLength)
        output[textLength] = 0;
    return textLength;
}

int base64Decode(unsigned char* output, int capacity, const char* input, int length) {
    if (output == nullptr || capacity < 1)
        return 0;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(input);
    int n = length;
    if (input == nullptr) {
        text = output;
        n = capacity;
    }
    // The text must be whole groups of four characters, and the output needs 3 bytes per group.
    if (n < 0 || n % 4 != 0 || capacity < n / 4 * 3)
        return 0;
    int groups = n / 4;
    int padding = 0;
    unsigned char* out = output;
    // In place, group g writes bytes 3g to 3g+2 and reads characters 4g to 4g+3, so no write
    // reaches a character not yet read.
    for (int g = 0; g < groups; ++g) {
        const unsigned char* group = text + 4 * g;
        int x[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = base64Value(group[k]);
            if (x[k] < 0)
                return 0;
        }
        // Read before writing: in place, the group's bytes overwrite its own characters.
        padding += (group[2] == '=') + (group[3] == '=');
        *out++ = static_cast<unsigned char>((x[0] << 2) | (x[1] >> 4));
        *out++ = static_cast<unsigned char>((x[1] << 4) | (x[2] >> 2));
        *out++ = static_cast<unsigned char>((x[2] << 6) | x[3]);
    }
    if (capacity > 3 * groups)
        output[3 * groups] = 0;
    // Each "=" in the last two places of a group takes one byte off the count: "QQ==" writes 3
    // bytes and returns 1.
    return 3 * groups - padding;
}

int hexDigitValue(int character) {
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    return -1;
}

int hexEncode(char* output, int capacity, const unsigned char* input, int length) {
    if (output == nullptr || input == nullptr || length < 1 || length > 0x7FFFFFFF / 2 ||
        static_cast<const void*>(output) == input || capacity < 2 * length)
        return 0;
    for (int i = 0; i < length; ++i) {
        output[2 * i] = kHexDigits[input[i] >> 4];
        output[2 * i + 1] = kHexDigits[input[i] & 0x0F];
    }
    if (capacity > 2 * length)
        output[2 * length] = 0;
    return 2 * length;
}

int hexDecode(unsigned char* output, int capacity, const char* input, int length) {
    if (output == nullptr || capacity < 1)
        return 0;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(input);
    int n = length;
    if (input == nullptr) {
        text = output;
        n = capacity;
    }
    // An empty or odd-length text is rejected. In place, byte i is written after characters 2i and
    // 2i+1 are read, so nothing unread is overwritten.
    if (n < 2 || n % 2 != 0 || capacity < n / 2)
        return 0;
    for (int i = 0; i < n / 2; ++i) {
        int high = hexDigitValue(text[2 * i]);
        int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return 0;
        output[i] = static_cast<unsigned char>(high * 16 + low);
    }
    if (capacity > n / 2)
        output[n / 2] = 0;
    return n / 2;
}

int encodeBase64Into(AutoBuff& output, const AutoBuff& input) {
    output.clear();
    int n = input.getLength();
    if (input.getData() == nullptr || n < 1)
        return 0;
    // base64EncodedSize(n + 1) leaves room for the NUL in most cases: n = 3 gives 8 for 4
    // characters. For n = 2 it gives 4, exactly the text, and terminate below grows the storage by
    // one.
    int needed = base64EncodedSize(n + 1);
    if (n >= output.getSizeLimit() || (output.getCapacity() < needed && !output.resize(needed, false)))
        return 0;
    int written = base64Encode(output.getText(), output.getCapacity(), input.getData(), n);
    output.setLen(written);
    if (!output.terminate())
        output.clear();
    return output.getLength();
}

int encodeHexInto(AutoBuff& output, const AutoBuff& input) {
    output.clear();
    int n = input.getLength();
    if (input.getData() == nullptr || n < 1)
        return 0;
    // Two digits per byte plus the NUL: 3 bytes need 7.
    int needed = 2 * n + 1;
    if (n >= output.getSizeLimit() || (output.getCapacity() < needed && !output.resize(needed, false)))
        return 0;
    int written = hexEncode(output.getText(), output.getCapacity(), input.getData(), n);
    output.setLen(written);
    if (!output.terminate())
        output.clear();
    return output.getLength();
}

int AutoBuff::keepBase64Chars() {
    return keepBytesOf(kBase64Chars.keep);
}

int AutoBuff::keepHexDigits() {
    return keepBytesOf(kHexChars.keep);
}

int AutoBuff::keepBytesOf(const bool (&keep)[256]) {
    if (data == nullptr)
        return 0;
    // Up to the first NUL, and never past the storage of an unterminated buffer.
    int kept = 0;
    // The scan stops at the first NUL or at the end of the storage. Since kept never passes i, the
    // compacting writes only land on bytes already scanned.
    for (int i = 0; i < capacity && data[i] != 0; ++i) {
        if (keep[data[i]])
            data[kept++] = data[i];
    }
    if (kept < capacity)
        data[kept] = 0;
    length = kept;
    // terminate grows the storage by one when the kept bytes filled it; its result is not checked,
    // and the kept count is returned either way.
    terminate();
    return kept;
}
