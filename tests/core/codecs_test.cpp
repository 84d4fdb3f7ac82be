// Base64 and hexadecimal codecs, the AutoBuff encoders and the signature text cleaners.
#include "tests/buffer_checks.h"
#include "shared/codecs.h"

#include "shared/auto_buff.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fill value for output areas, so a byte the code under test never wrote still reads as the
// sentinel and a stray write or a missing NUL shows up.
const unsigned char kSentinel = 0xEE;

// Bytes of `text` without a terminator, used where the text and the decoded output share one
// vector.
std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A heap copy of exactly `text`'s bytes, with no terminator, so that a read past its end is caught.
struct ExactCopy {
    std::vector<unsigned char> bytes;
    // An empty copy yields a null pointer, so an empty text reaches the codec as null input.
    unsigned char* get() { return bytes.empty() ? nullptr : bytes.data(); }
};

ExactCopy exactCopy(const std::string& text) {
    return ExactCopy{std::vector<unsigned char>(text.begin(), text.end())};
}

// Base64 text of `bytes` through the raw encoder, with a generous area.
std::string encodeBase64(const std::string& bytes) {
    // Two bytes of area per input byte, plus eight, always exceed four characters per started
    // group of three plus a NUL. For 1 byte that is 10 bytes of area against 4 characters and a
    // NUL.
    std::vector<char> out(bytes.size() * 2 + 8, 0);
    auto input = exactCopy(bytes);
    int n = base64Encode(out.data(), static_cast<int>(out.size()), input.get(), static_cast<int>(bytes.size()));
    // The string is cut at the returned count, so a refused call that returns 0 gives an empty
    // string.
    return std::string(out.data(), static_cast<size_t>(n));
}

// The raw decoder into a separate area: its result and the bytes it reported.
struct Decoded {
    int result;
    std::string bytes;
};

Decoded decodeBase64(const std::string& text) {
    // text.size() + 8 is more than the three bytes per four characters the decoder needs, and the
    // sentinel fill exposes bytes written beyond the reported count.
    std::vector<unsigned char> out(text.size() + 8, kSentinel);
    auto input = exactCopy(text);
    int n = base64Decode(out.data(), static_cast<int>(out.size()), reinterpret_cast<const char*>(input.get()),
                         static_cast<int>(text.size()));
    // Results of zero or below give an empty string, so the range passed to the string constructor
    // is never reversed.
    return {n, std::string(out.begin(), out.begin() + (n > 0 ? n : 0))};
}

} // namespace

TEST_CASE("base64EncodedSize is four characters per started group of three bytes") {
    struct Case {
        int length;
        int size;
    } cases[] = {{-1, 0}, {-2147483647 - 1, 0}, {0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {6, 8}, {7, 12},
                 {49149, 65532}, {1610612733, 2147483644}, {1610612734, 0}, {2147483647, 0}};
    // Worked examples: 7 bytes start three groups, so 3 × 4 = 12 characters. 1610612733 bytes make
    // 536870911 groups, which need 2147483644 characters, the largest count that fits in an int.
    // One more byte starts group 536870912, whose 2147483648 characters overflow an int and give
    // 0, as negative lengths do.
    for (const Case& c : cases) {
        CAPTURE(c.length);
        CHECK(base64EncodedSize(c.length) == c.size);
    }
}

TEST_CASE("base64Encode gives the standard texts") {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string(3, '\0'), "AAAA"},
        {std::string(1, '\0'), "AA=="},
        {"\xFB\xEF\xBE", "++++"},
        {"\xFF\xFF\xFF", "////"},
        // Every character of the alphabet once, in order.
        {std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96"
                     "\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3"
                     "\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                     48),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CHECK(encodeBase64(c.bytes) == c.text);
    }
}

TEST_CASE("base64Encode respects its capacity and its arguments") {
    auto input = exactCopy("f");
    char out[8];

    SUBCASE("a capacity of exactly the text writes no NUL") {
        std::memset(out, kSentinel, sizeof out);
        // A capacity of 4 holds exactly "Zg==", so nothing is written at out[4].
        CHECK(base64Encode(out, 4, input.get(), 1) == 4);
        CHECK(std::string(out, 4) == "Zg==");
        CHECK(static_cast<unsigned char>(out[4]) == kSentinel);
    }
    SUBCASE("one more byte of capacity gets the NUL") {
        std::memset(out, kSentinel, sizeof out);
        // With a capacity of 5 the NUL is written, and std::string(out) depends on that NUL to
        // find the end of the text.
        CHECK(base64Encode(out, 5, input.get(), 1) == 4);
        CHECK(std::string(out) == "Zg==");
    }
    SUBCASE("bad arguments give 0 and write nothing") {
        unsigned char same[8] = {'f', 'o', 'o'};
        std::memset(out, kSentinel, sizeof out);
        // A capacity of 3 is below the 4 characters needed, and the call refuses outright instead
        // of writing a shorter text.
        CHECK(base64Encode(out, 3, input.get(), 1) == 0);
        CHECK(base64Encode(nullptr, 8, input.get(), 1) == 0);
        CHECK(base64Encode(out, 8, nullptr, 1) == 0);
        CHECK(base64Encode(out, 8, input.get(), 0) == 0);
        CHECK(base64Encode(out, 8, input.get(), -1) == 0);
        // None of the refused calls touched the area, not even its first byte.
        CHECK(static_cast<unsigned char>(out[0]) == kSentinel);
        // Output and input at the same address are refused, and "foo" stays as it was.
        CHECK(base64Encode(reinterpret_cast<char*>(same), 8, same, 3) == 0);
        CHECK(std::string(reinterpret_cast<char*>(same), 3) == "foo");
    }
}

TEST_CASE("base64Decode reads the standard texts and the padding rules") {
    struct Case {
        const char* text;
        int result;
        std::string bytes;
    } cases[] = {
        {"Zg==", 1, "f"},
        {"Zm8=", 2, "fo"},
        {"Zm9v", 3, "foo"},
        {"Zm9vYmFy", 6, "foobar"},
        {"Zm9vYg==", 4, "foob"},
        {"++++////", 6, "\xFB\xEF\xBE\xFF\xFF\xFF"},
        {"====", 1, std::string(1, '\0')},
        // Padding only counts in a group's last two places, and in any group.
        {"AB==CDEF", 4, std::string("\x00\x10\x00", 3) + "\x08"},
        {"=AAA", 3, std::string(3, '\0')},
        {"AA=A", 2, std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        // Each group fills its own three-byte slot, and padding only lowers the count. In
        // "AB==CDEF" the first group writes 00 10 00 and reports one byte, and the second group
        // writes from offset 3, so the result 4 covers 00 10 00 08. An '=' in the first two places
        // reads as a zero value, so "====" gives one zero byte and "=AAA" gives three bytes. An
        // '=' in the third place counts as padding, so "AA=A" gives two bytes.
        Decoded d = decodeBase64(c.text);
        CHECK(d.result == c.result);
        CHECK(d.bytes == c.bytes);
    }
}

TEST_CASE("base64Decode rejects malformed texts") {
    const char* cases[] = {
        "Zm9",       // not a multiple of four
        "Zm9vY",     // five characters
        "Zm-v",      // URL-safe alphabet
        "Zm_v",
        "Zm v",      // blanks and line breaks are cleaned away first by the callers
        "Zm\r\n",
        "Zm9v\r\nYg",
        "Zm9*",      // just below "+"
        "Zm9{",      // just above "z"
        "Zm9:",      // gaps inside the table's range
        "Zm9@",
        "Zm9[",
        "Zm9`",
        "Zm9\\",
        "Zm9\x80",
        "Zm9\xFF",
    };
    for (const char* text : cases) {
        CAPTURE(text);
        // A malformed text gives 0 as a whole, never a partial count. "Zm9v\r\nYg" is eight
        // characters long with a valid first group, and it is still rejected.
        CHECK(decodeBase64(text).result == 0);
    }
}

TEST_CASE("base64Decode in place and with the text at the output") {
    struct Case {
        const char* text;
        int result;
        std::string bytes;
    } cases[] = {{"Zg==", 1, "f"}, {"Zm8=", 2, "fo"}, {"Zm9v", 3, "foo"}, {"Zm9vYmFyYmF6", 9, "foobarbaz"}};
    for (const Case& c : cases) {
        CAPTURE(c.text);
        const int n = static_cast<int>(std::strlen(c.text));

        // Input and output are the same area.
        std::vector<unsigned char> area(c.text, c.text + n);
        // The extra sentinel byte makes the capacity n + 1, which leaves room for the NUL the
        // decoder writes when the capacity exceeds the group slots.
        area.push_back(kSentinel);
        // The same pointer for input and output is accepted here, while base64Encode refuses it.
        CHECK(base64Decode(area.data(), n + 1, reinterpret_cast<const char*>(area.data()), n) == c.result);
        CHECK(std::string(area.begin(), area.begin() + c.result) == c.bytes);

        // A null input means the text fills the output's capacity.
        auto exact = exactCopy(c.text);
        // With null input and a length of 0, the decoder reads the n characters of capacity from
        // the output itself. The exact copy has no spare byte, so no NUL fits.
        CHECK(base64Decode(exact.get(), n, nullptr, 0) == c.result);
        CHECK(std::string(exact.get(), exact.get() + c.result) == c.bytes);
    }
}

TEST_CASE("base64Decode needs three bytes of capacity per group") {
    unsigned char out[8];
    std::memset(out, kSentinel, sizeof out);
    // One group needs a three-byte slot, so a capacity of 2 is refused.
    CHECK(base64Decode(out, 2, "Zm9v", 4) == 0);
    CHECK(base64Decode(out, 5, "Zm9vYg==", 8) == 0); // two groups need six bytes, padding or not
    // A null output, a zero capacity and a negative length are each refused with 0.
    CHECK(base64Decode(nullptr, 8, "Zm9v", 4) == 0);
    CHECK(base64Decode(out, 0, "Zm9v", 4) == 0);
    CHECK(base64Decode(out, 8, "Zm9v", -4) == 0);

    SUBCASE("exactly three bytes: no NUL after them") {
        // A capacity of exactly 3 is used fully, and out[3] keeps the sentinel.
        CHECK(base64Decode(out, 3, "Zm9v", 4) == 3);
        CHECK(out[3] == kSentinel);
    }
    SUBCASE("more room: a NUL after the group's three bytes, padding included") {
        // The NUL lands at out[3], after the group's full three-byte slot, not after the one
        // reported byte.
        CHECK(base64Decode(out, 8, "Zg==", 4) == 1);
        CHECK(out[0] == 'f');
        CHECK(out[3] == 0);
        CHECK(out[4] == kSentinel);
    }
}

TEST_CASE("Base64 round trip for every length and every byte value") {
    std::string bytes;
    // Because 97 is odd, (i * 97 + 13) & 0xFF runs through all 256 values for i from 0 to 255. So
    // the 300 bytes hold every byte value, and every prefix length from 1 to 300 is tried.
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>((i * 97 + 13) & 0xFF));
    for (size_t length = 1; length <= bytes.size(); ++length) {
        CAPTURE(length);
        const std::string original = bytes.substr(0, length);
        const std::string text = encodeBase64(original);
        // The encoder's text length must match base64EncodedSize for every length before the text
        // is decoded.
        REQUIRE(text.size() == static_cast<size_t>(base64EncodedSize(static_cast<int>(length))));
        Decoded d = decodeBase64(text);
        CHECK(d.result == static_cast<int>(length));
        CHECK(d.bytes == original);
    }
}

TEST_CASE("encodeBase64Into fills a buffer with the terminated text") {
    AutoBuff input;
    AutoBuff output;

    SUBCASE("two bytes give four characters and a NUL") {
        REQUIRE(input.assign("\x01\xFF", 2));
        // Two bytes make one group of 4 characters. The returned count leaves out the NUL.
        CHECK(encodeBase64Into(output, input) == 4);
        CHECK(contentOf(output) == "Af8=");
        CHECK(isTerminated(output));
    }
    SUBCASE("previous content is replaced") {
        // The old 29 characters are longer than the new 8, so the check shows nothing of them
        // survives past the new NUL.
        REQUIRE(output.assign("previous content that is long", 29));
        REQUIRE(input.assign("foobar", 6));
        CHECK(encodeBase64Into(output, input) == 8);
        CHECK(contentOf(output) == "Zm9vYmFy");
        CHECK(isTerminated(output));
    }
    SUBCASE("an input without content gives 0 and an empty output") {
        REQUIRE(output.assign("previous", 8));
        // A default input has no content. The output's previous text is cleared to length 0, with
        // a NUL at its start.
        CHECK(encodeBase64Into(output, input) == 0);
        CHECK(output.getLength() == 0);
        CHECK(output.getText()[0] == 0);
        // Storage sized by resize(4, false) still counts as no content.
        REQUIRE(input.resize(4, false));
        CHECK(encodeBase64Into(output, input) == 0);
        CHECK(output.getLength() == 0);
    }
    SUBCASE("the largest input whose area fits the limit, and one byte more") {
        // By the size table, 49148 and 49149 bytes both need 65532 characters, yet only the first
        // is accepted. So encodeBase64Into's limit falls on the byte count, between these two.
        std::string big(49148, '\x5A');
        REQUIRE(input.assign(big.data(), 49148));
        CHECK(encodeBase64Into(output, input) == 65532);
        CHECK(isTerminated(output));
        // Decoding the output again checks the whole text, not just its length.
        Decoded d = decodeBase64(contentOf(output));
        CHECK(d.bytes == big);

        big.push_back('\x5A');
        REQUIRE(input.assign(big.data(), 49149));
        CHECK(encodeBase64Into(output, input) == 0);
        CHECK(output.getLength() == 0);
    }
}

TEST_CASE("hexDigitValue values both cases and rejects everything else") {
    // The range -128 to 255 covers char values both signed and unsigned, so high bytes passed
    // either way must give -1.
    for (int c = -128; c < 256; ++c) {
        CAPTURE(c);
        int expected = -1;
        if (c >= '0' && c <= '9')
            expected = c - '0';
        else if (c >= 'A' && c <= 'F')
            expected = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            expected = c - 'a' + 10;
        CHECK(hexDigitValue(c) == expected);
    }
}

TEST_CASE("hexEncode writes upper-case digit pairs") {
    const std::string bytes("\x00\xAB\x0F\xFF\x10\x9c", 6);
    auto input = exactCopy(bytes);
    char out[16];

    SUBCASE("with room for the NUL") {
        std::memset(out, kSentinel, sizeof out);
        CHECK(hexEncode(out, 16, input.get(), 4) == 8);
        CHECK(std::string(out) == "00AB0FFF");
        // The byte 0x9C prints as upper-case "9C".
        CHECK(hexEncode(out, 16, input.get(), 6) == 12);
        CHECK(std::string(out) == "00AB0FFF109C");
    }
    SUBCASE("with exactly the text's room: no NUL") {
        std::memset(out, kSentinel, sizeof out);
        // A capacity of exactly 8 takes the 8 digits, and out[8] stays untouched.
        CHECK(hexEncode(out, 8, input.get(), 4) == 8);
        CHECK(std::string(out, 8) == "00AB0FFF");
        CHECK(static_cast<unsigned char>(out[8]) == kSentinel);
    }
    SUBCASE("bad arguments give 0 and write nothing") {
        std::memset(out, kSentinel, sizeof out);
        // A capacity of 7 is one short of 8 digits, and the call refuses as a whole.
        CHECK(hexEncode(out, 7, input.get(), 4) == 0);
        CHECK(hexEncode(nullptr, 16, input.get(), 4) == 0);
        CHECK(hexEncode(out, 16, nullptr, 4) == 0);
        CHECK(hexEncode(out, 16, input.get(), 0) == 0);
        CHECK(hexEncode(out, 16, input.get(), -1) == 0);
        CHECK(static_cast<unsigned char>(out[0]) == kSentinel);
        unsigned char same[8] = {1, 2};
        // An area shared by input and output is refused, as with base64Encode, and the bytes stay
        // unchanged.
        CHECK(hexEncode(reinterpret_cast<char*>(same), 8, same, 2) == 0);
        CHECK(same[0] == 1);
    }
}

TEST_CASE("hexDecode reads digit pairs of either case") {
    SUBCASE("into a separate area") {
        unsigned char out[8];
        std::memset(out, kSentinel, sizeof out);
        auto text = exactCopy("00abFF");
        // Six digits give 3 bytes, and with a capacity of 8 a NUL follows at out[3].
        CHECK(hexDecode(out, 8, reinterpret_cast<const char*>(text.get()), 6) == 3);
        CHECK(std::vector<unsigned char>(out, out + 4) == std::vector<unsigned char>{0x00, 0xAB, 0xFF, 0x00});
        std::memset(out, kSentinel, sizeof out);
        // An exact capacity of 3 leaves no room for the NUL.
        CHECK(hexDecode(out, 3, reinterpret_cast<const char*>(text.get()), 6) == 3);
        CHECK(out[3] == kSentinel);
    }
    SUBCASE("in place") {
        std::vector<unsigned char> area = bytesOf("7f80C3a9");
        // The four bytes overwrite the front of the digits, and a NUL follows at index 4.
        CHECK(hexDecode(area.data(), 8, reinterpret_cast<const char*>(area.data()), 8) == 4);
        CHECK(std::vector<unsigned char>(area.begin(), area.begin() + 5) ==
              std::vector<unsigned char>{0x7F, 0x80, 0xC3, 0xA9, 0x00});
    }
    SUBCASE("with the text filling the output") {
        auto area = exactCopy("0102FE");
        // A null input makes the decoder read the 6 characters already in the output area.
        CHECK(hexDecode(area.get(), 6, nullptr, 0) == 3);
        CHECK(std::vector<unsigned char>(area.get(), area.get() + 3) == std::vector<unsigned char>{1, 2, 0xFE});
    }
    SUBCASE("malformed texts and bad arguments give 0") {
        // An odd length, a non-digit, a blank, a "0x" prefix or a non-ASCII byte each rejects the
        // whole text.
        const char* texts[] = {"0", "abc", "0G", "g0", "0 ", " 0", "0x1F", "ab\xC3\xA9"};
        for (const char* text : texts) {
            CAPTURE(text);
            unsigned char out[8];
            CHECK(hexDecode(out, 8, text, static_cast<int>(std::strlen(text))) == 0);
        }
        unsigned char out[8];
        // Four digits need 2 bytes, so a capacity of 1 is refused.
        CHECK(hexDecode(out, 1, "abcd", 4) == 0);
        CHECK(hexDecode(nullptr, 8, "abcd", 4) == 0);
        CHECK(hexDecode(out, 0, "abcd", 4) == 0);
        CHECK(hexDecode(out, 8, "abcd", -2) == 0);
    }
}

TEST_CASE("encodeHexInto fills a buffer with the terminated text") {
    AutoBuff input;
    AutoBuff output;
    // The output starts with old text, so each subcase shows it being replaced or cleared.
    REQUIRE(output.assign("old text", 8));

    SUBCASE("bytes become their pairs") {
        REQUIRE(input.assign("\x00\xAB\x0F\xFF", 4));
        CHECK(encodeHexInto(output, input) == 8);
        CHECK(contentOf(output) == "00AB0FFF");
        CHECK(isTerminated(output));
    }
    SUBCASE("an empty input gives 0 and an empty output") {
        CHECK(encodeHexInto(output, input) == 0);
        CHECK(output.getLength() == 0);
        CHECK(output.getText()[0] == 0);
    }
    SUBCASE("the largest input under the limit, and one byte more") {
        std::string big(32767, '\x3C');
        REQUIRE(input.assign(big.data(), 32767));
        // 32767 bytes give 65534 digits, and the last byte's pair sits at indexes 65532 and 65533.
        // 32768 bytes would need 65536 digits and are refused with an emptied output.
        CHECK(encodeHexInto(output, input) == 65534);
        CHECK(isTerminated(output));
        CHECK(output.getText()[65532] == '3');
        CHECK(output.getText()[65533] == 'C');

        big.push_back('\x3C');
        REQUIRE(input.assign(big.data(), 32768));
        CHECK(encodeHexInto(output, input) == 0);
        CHECK(output.getLength() == 0);
    }
}

TEST_CASE("the cleaners keep only the characters of their text form") {
    struct Case {
        bool base64;
        std::string text;
        std::string kept;
    } cases[] = {
        {true, "  QUJD\r\nREVG== ", "QUJDREVG=="},
        {true, "ab-cd_ef.gh,ij:kl;mn\tA+/=", "abcdefghijklmnA+/="},
        {true, "Zm\xC3\xA9v\xE9\x80\xFF", "Zmv"},
        {true, " \r\n\t", ""},
        {false, "0A:1b 2C", "0A1b2C"},
        {false, "0x1F-gG-\xC3\xA9\r\n", "01F"},
        {false, "QUJD==", "D"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        AutoBuff b;
        REQUIRE(b.assign(c.text.data(), static_cast<int>(c.text.size())));
        // The Base64 cleaner keeps letters, digits, '+', '/' and '='. The hex cleaner keeps only
        // 0-9, A-F and a-f, so "QUJD==" keeps just "D" and "0x1F" loses its 'x'. Each byte of a
        // multi-byte UTF-8 sequence is dropped.
        const int kept = c.base64 ? b.keepBase64Chars() : b.keepHexDigits();
        CHECK(kept == static_cast<int>(c.kept.size()));
        CHECK(contentOf(b) == c.kept);
        CHECK(isTerminated(b));
    }
}

TEST_CASE("the cleaners stop at the first NUL and stay inside the storage") {
    SUBCASE("a NUL inside the content ends the text") {
        AutoBuff b;
        REQUIRE(b.assign("AB\0CD", 5));
        // The NUL at index 2 ends the text, so "CD" is dropped although it lies within the length.
        CHECK(b.keepBase64Chars() == 2);
        CHECK(contentOf(b) == "AB");
    }
    SUBCASE("a full, unterminated buffer is read up to its capacity and then terminated") {
        AutoBuff b;
        REQUIRE(b.assign("QUJD REVG", 9));
        REQUIRE(b.resize(6, true)); // "QUJD R", no NUL inside the storage
        // "QUJD R" has no NUL, so all 6 bytes are read. The 5 kept characters are then terminated
        // inside the storage.
        CHECK(b.keepBase64Chars() == 5);
        CHECK(contentOf(b) == "QUJDR");
        CHECK(isTerminated(b));

        REQUIRE(b.assign("ABCDEF", 6));
        REQUIRE(b.resize(6, true));
        CHECK(b.keepHexDigits() == 6);
        // Six kept digits fill the six-byte storage, so the capacity grows to 7 for the terminator
        // instead of the cleaner writing past the storage.
        CHECK(b.getCapacity() == 7);
        CHECK(std::string(b.getText()) == "ABCDEF");
    }
    SUBCASE("a buffer with no storage gives 0") {
        AutoBuff b;
        CHECK(b.keepBase64Chars() == 0);
        CHECK(b.keepHexDigits() == 0);
        // With no storage, both cleaners return 0 and allocate nothing.
        CHECK(b.getData() == nullptr);
    }
}
