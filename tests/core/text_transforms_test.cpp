// UTF-8 decoding, blank normalisation and removal, and percent coding of message text.
#include "shared/text_transforms.h"

#include <doctest/doctest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A value that no decode result produces. It is put into the code point beforehand so the tests
// can see whether it was written.
const int kUntouched = -12345;

// UTF-8 form of a code point below U+10000.
std::string utf8Of(int codePoint) {
    std::string s;
    if (codePoint < 0x80) {
        s += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        s += static_cast<char>(0xC0 | (codePoint >> 6));
        s += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (codePoint >> 12));
        s += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return s;
}

// A heap string of exactly `text` and its NUL, so that a read past the NUL is caught.
std::unique_ptr<char[]> exactString(const std::string& text) {
    // The copy includes the NUL, so the block is exactly the text plus one byte.
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// Runs an in-place transform and checks that its result is the length of what it left.
std::string runInPlace(int (*transform)(char*), const std::string& text) {
    auto copy = exactString(text);
    int length = transform(copy.get());
    // The transforms work in place and return a length, which must agree with where they put the
    // NUL.
    CHECK(length == static_cast<int>(std::strlen(copy.get())));
    return std::string(copy.get(), static_cast<size_t>(length));
}

// The same byte set as isBlank1252 in the drop tests: controls, space, DEL, 81, 8D, 8F, 90, 9D,
// no-break space and soft hyphen.
bool isSingleByteBlank(int b) {
    return (b >= 0x01 && b <= 0x20) || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 ||
           b == 0x9D || b == 0xA0 || b == 0xAD;
}

// Wider than the single-byte set: every code point from U+007F to U+00A0 counts, so U+0085 is
// blank in UTF-8 even though the single byte 0x85 is not.
bool isUnicodeBlank(int codePoint) {
    return (codePoint >= 0x01 && codePoint <= 0x20) || (codePoint >= 0x7F && codePoint <= 0xA0) ||
           codePoint == 0xAD;
}

} // namespace

// The result is the number of bytes read, and bytes after the first character are ignored:
// "\xC3\xA9zz" gives 2. The empty text gives 0 and writes code point 0.
TEST_CASE("utf8Decode reads sequences of one to four bytes") {
    struct Case {
        const char* bytes;
        int result;
        int codePoint;
    } cases[] = {
        {"", 0, 0},
        {"A", 1, 0x41},
        {"\x7F", 1, 0x7F},
        {"\xC2\x80", 2, 0x80},
        {"\xC3\xA9", 2, 0xE9},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xED\xA0\x80", 3, 0xD800}, // surrogates are not rejected
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xF4\x90\x80\x80", 4, 0x110000}, // nor code points above U+10FFFF
        {"\xF7\xBF\xBF\xBF", 4, 0x1FFFFF},
        {"\xC3\xA9zz", 2, 0xE9},
    };
    for (const Case& c : cases) {
        CAPTURE(c.bytes);
        auto text = exactString(c.bytes);
        int codePoint = kUntouched;
        CHECK(utf8Decode(text.get(), &codePoint) == c.result);
        CHECK(codePoint == c.codePoint);
        // A null code-point pointer must give the same byte count.
        CHECK(utf8Decode(text.get(), nullptr) == c.result);
    }
}

// On every error the old code point is kept. E0 9F BF would encode U+07FF in three bytes, which
// two bytes can hold, so it is overlong. F8 starts a five-byte form and is refused as a first
// byte.
TEST_CASE("utf8Decode rejects bad sequences and keeps the old code point") {
    struct Case {
        const char* bytes;
        int result;
    } cases[] = {
        {"\xC0\x80", kUtf8Overlong},
        {"\xC1\xBF", kUtf8Overlong},
        {"\xE0\x80\x80", kUtf8Overlong},
        {"\xE0\x9F\xBF", kUtf8Overlong},
        {"\xF0\x80\x80\x80", kUtf8Overlong},
        {"\xF0\x8F\xBF\xBF", kUtf8Overlong},
        {"\x80", kUtf8BadFirstByte},
        {"\xBF", kUtf8BadFirstByte},
        {"\xF8\x88\x80\x80\x80", kUtf8BadFirstByte},
        {"\xFF", kUtf8BadFirstByte},
        // Cut short by the NUL: nothing behind it may be read.
        {"\xC3", kUtf8BadContinuation},
        {"\xE2", kUtf8BadContinuation},
        {"\xE2\x82", kUtf8BadContinuation},
        {"\xF0", kUtf8BadContinuation},
        {"\xF0\x90", kUtf8BadContinuation},
        {"\xF0\x90\x80", kUtf8BadContinuation},
        {"\xC3\x41", kUtf8BadContinuation},
        {"\xC3\xC3\xA9", kUtf8BadContinuation},
        {"\xE2\x41\x82", kUtf8BadContinuation},
        {"\xF0\x90\x80\x41", kUtf8BadContinuation},
    };
    for (const Case& c : cases) {
        CAPTURE(c.bytes);
        auto text = exactString(c.bytes);
        int codePoint = kUntouched;
        CHECK(utf8Decode(text.get(), &codePoint) == c.result);
        CHECK(codePoint == kUntouched);
    }
    int codePoint = kUntouched;
    // Null input gives 0 and writes nothing, whereas the empty text gives 0 and writes 0.
    CHECK(utf8Decode(nullptr, &codePoint) == 0);
    CHECK(codePoint == kUntouched);
}

// Leading and trailing blanks go, and each inner run becomes one space. High bytes outside the
// blank set, such as E9, 80, 8E and FF, stay.
TEST_CASE("normalizeBlanksAnsi trims and collapses the code page 1252 blanks") {
    struct Case {
        const char* text;
        const char* normalized;
    } cases[] = {
        {"  a \t\r\n b  ", "a b"},
        {"   \t\r\n", ""},
        {"", ""},
        {"abc", "abc"},
        {"a\xA0\xAD" "b", "a b"},
        {"\x01x\x7Fy\x1F", "x y"},
        {"caf\xE9 \x80\x8E\xFF", "caf\xE9 \x80\x8E\xFF"},
        {" pass  phrase ", "pass phrase"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CHECK(runInPlace(normalizeBlanksAnsi, c.text) == c.normalized);
    }
    CHECK(normalizeBlanksAnsi(nullptr) == 0);
}

TEST_CASE("normalizeBlanksAnsi knows exactly which bytes are blanks") {
    // Byte 0 is left out because it would end the text. A blank between x and y becomes one space;
    // any other byte stays as it is.
    for (int b = 1; b < 256; ++b) {
        CAPTURE(b);
        const std::string text = std::string("x") + static_cast<char>(b) + "y";
        CHECK(runInPlace(normalizeBlanksAnsi, text) == (isSingleByteBlank(b) ? "x y" : text));
    }
}

// Whole characters decide: U+00A0 and U+00AD are blanks, while U+0120 (C4 A0) and U+0410 (D0 90)
// stay, even though their last bytes are in the single-byte set.
TEST_CASE("normalizeBlanksUtf8 trims and collapses whole blank characters") {
    struct Case {
        std::string text;
        std::string normalized;
    } cases[] = {
        {"  a \t\r\n b  ", "a b"},
        {" \xC2\xA0" "a\xC2\xAD" "b \xC4\xA0 \xD0\x90  ", "a b \xC4\xA0 \xD0\x90"},
        {"\xC2\x85\xC2\xA0 \t", ""},
        {"", ""},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        // The text ends at the first bad sequence; a space before it goes as a trailing space.
        {"a b\x80" "cd", "a b"},
        {"ab \xC3", "ab"},
        {"\xC0\x80 ab", ""},
    };
    // In the last case the overlong sequence comes before any character, so nothing is left.
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CHECK(runInPlace(normalizeBlanksUtf8, c.text) == c.normalized);
    }
    CHECK(normalizeBlanksUtf8(nullptr) == 0);
}

// Blanks are deleted, not folded to a space. U+00A1 and U+00FF, just past the blank range, stay.
// The text is cut at a bad or truncated sequence, as in normalizeBlanksUtf8.
TEST_CASE("removeBlanks deletes every blank character") {
    struct Case {
        std::string text;
        std::string removed;
    } cases[] = {
        {"a b\xC2\xA0" "c", "abc"},
        {" \t\r\n\xC2\xA0\xC2\xAD\xC2\x80", ""},
        {"", ""},
        {"\xC4\xA0\xD0\x90\xC2\xA1\xC3\xBF", "\xC4\xA0\xD0\x90\xC2\xA1\xC3\xBF"},
        {"0A 1B\r\n2C", "0A1B2C"},
        {"ab \xFF" "cd", "ab"},
        {"ab\xE2\x82", "ab"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CHECK(runInPlace(removeBlanks, c.text) == c.removed);
    }
}

// Covers U+0001 to U+FFFF, surrogates included. Each character sits between x and y so that
// trimming plays no part: normalizeBlanksUtf8 must leave one space for a blank, and removeBlanks
// none.
TEST_CASE("the UTF-8 blank set is decided on the whole code point") {
    // U+0120 and U+0410 end in bytes of the single-byte blank set but are letters.
    for (int codePoint = 1; codePoint <= 0xFFFF; ++codePoint) {
        CAPTURE(codePoint);
        const std::string character = utf8Of(codePoint);
        const bool blank = isUnicodeBlank(codePoint);
        CHECK(runInPlace(normalizeBlanksUtf8, "x" + character + "y") == (blank ? "x y" : "x" + character + "y"));
        CHECK(runInPlace(removeBlanks, "x" + character + "y") == (blank ? "xy" : "x" + character + "y"));
    }
}

// The result points at the written NUL. "a b+é" gives a, %20, b, %2b, %c3 and %a9, which is
// 1+3+1+3+3+3 = 14 characters.
TEST_CASE("urlEncode keeps the unreserved characters and writes lower-case percent pairs") {
    char out[64];

    SUBCASE("a mixed text") {
        const char* end = urlEncode(out, "a b+\xC3\xA9");
        CHECK(std::string(out) == "a%20b%2b%c3%a9");
        CHECK(end == out + 14);
        CHECK(*end == 0);
    }
    SUBCASE("the unreserved characters pass unchanged") {
        const char* unreserved = "AZaz09-._~";
        CHECK(urlEncode(out, unreserved) == out + 10);
        CHECK(std::string(out) == unreserved);
    }
    SUBCASE("an empty text gives an empty text") {
        // out[0] is set first so the check shows that the NUL was written.
        out[0] = 'x';
        CHECK(urlEncode(out, "") == out);
        CHECK(out[0] == 0);
    }
    SUBCASE("null pointers give null and write nothing") {
        // With either pointer null nothing is written, so out[0] keeps its 'x'.
        out[0] = 'x';
        CHECK(urlEncode(nullptr, "abc") == nullptr);
        CHECK(urlEncode(out, nullptr) == nullptr);
        CHECK(out[0] == 'x');
    }
}

// Each byte from 1 to 255 gives one character or three, so out holds at most three and the NUL.
// 0x2B gives "%2b", from kHex[2] and kHex[0xB].
TEST_CASE("urlEncode treats every byte value by the unreserved set") {
    static const char kHex[] = "0123456789abcdef";
    for (int b = 1; b < 256; ++b) {
        CAPTURE(b);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        const char input[] = {static_cast<char>(b), 0};
        std::string expected = unreserved ? std::string(1, static_cast<char>(b))
                                          : std::string("%") + kHex[b >> 4] + kHex[b & 0xF];
        char out[4];
        CHECK(urlEncode(out, input) == out + expected.size());
        CHECK(std::string(out) == expected);
    }
}

// Decoding is in place and in one pass. Only a % followed by two hex digits of either case is
// replaced. In "%%41" the first % has no digits after it and stays, then %41 gives A. A "+" is not
// turned into a space.
TEST_CASE("urlDecode replaces percent pairs and leaves everything else") {
    struct Case {
        std::string text;
        std::string decoded;
    } cases[] = {
        {"%41%4a%4A", "AJJ"},
        {"100%", "100%"},
        {"%G1", "%G1"},
        {"ab%4", "ab%4"},
        {"%4G", "%4G"},
        {"%%41", "%A"},
        {"%4%41", "%4A"},
        {"a+b", "a+b"},
        {"%c3%a9%C3%A9", "\xC3\xA9\xC3\xA9"},
        {"%2541", "%41"}, // decoded once only
        {"%", "%"},
        {"", ""},
        {"ab%00cd", std::string("ab\0cd", 5)},
        {"%00", std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        auto text = exactString(c.text);
        // The length is returned because %00 puts a NUL inside the text. The byte at that length
        // must still be a NUL.
        const int length = urlDecode(text.get());
        CHECK(length == static_cast<int>(c.decoded.size()));
        CHECK(std::string(text.get(), static_cast<size_t>(length)) == c.decoded);
        CHECK(text.get()[length] == 0);
    }
}

TEST_CASE("percent coding round trips every byte value") {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // Three bytes per input byte is the worst case, when every byte is escaped, plus one for the
    // NUL.
    std::vector<char> encoded(3 * all.size() + 1);
    char* end = urlEncode(encoded.data(), all.c_str());
    REQUIRE(end != nullptr);
    // Decoding the encoded text in place gives back all 255 bytes.
    CHECK(urlDecode(encoded.data()) == static_cast<int>(all.size()));
    CHECK(std::string(encoded.data()) == all);
}
