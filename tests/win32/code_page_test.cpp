// Code page conversion and the message field's text tools, with the active code page 1252.
#include "tests/buffer_checks.h"
#include "shared/code_page.h"

#include "shared/auto_buff.h"
#include "shared/message_transforms.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// A buffer holding `text` as the dialog reads it from a control: its bytes and a NUL, also
// for an empty field.
void fill(AutoBuff& b, const std::string& text) {
    REQUIRE(b.assign("?", 1));
    b.clear();
    if (!text.empty())
        REQUIRE(b.assign(text.data(), static_cast<int>(text.size())));
}

// These tests are written for code page 1252, which Wine picks for a UTF-8 locale.
void requireCodePage1252() {
    REQUIRE(GetACP() == 1252u);
}

std::string repeated(const std::string& unit, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

} // namespace

TEST_CASE("convertCodePage converts between code page 1252 and UTF-8") {
    requireCodePage1252();
    struct Case {
        std::string ansi;
        std::string utf8;
    } cases[] = {
        {"abc", "abc"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80", "\xE2\x82\xAC"},              // the euro sign
        {"\x85\x9F", "\xE2\x80\xA6\xC5\xB8"},  // ellipsis and Y with diaeresis
        {"\xA0\xAD\xFF", "\xC2\xA0\xC2\xAD\xC3\xBF"},
        {std::string("a\0\xE9", 3), std::string("a\0\xC3\xA9", 4)}, // NULs inside count by length
    };
    for (const Case& c : cases) {
        CAPTURE(c.ansi);
        AutoBuff b;
        fill(b, c.ansi);
        CHECK(convertCodePage(b, true));
        CHECK(contentOf(b) == c.utf8);
        CHECK(isTerminated(b));
        CHECK(convertCodePage(b, false));
        CHECK(contentOf(b) == c.ansi);
        CHECK(isTerminated(b));
    }
}

TEST_CASE("convertCodePage replaces what it cannot convert") {
    requireCodePage1252();
    struct Case {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"\xD0\x90", "?"},       // Cyrillic A is not in code page 1252
        {"\xE9", "?"},           // not valid UTF-8
        {"a\xC3(b", "a?(b"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.utf8);
        AutoBuff b;
        fill(b, c.utf8);
        CHECK(convertCodePage(b, false));
        CHECK(contentOf(b) == c.ansi);
        CHECK(isTerminated(b));
    }
}

TEST_CASE("convertCodePage leaves an empty buffer untouched") {
    requireCodePage1252();
    AutoBuff none;
    CHECK_FALSE(convertCodePage(none, true));
    CHECK_FALSE(convertCodePage(none, false));
    CHECK(none.getData() == nullptr);

    AutoBuff cleared;
    REQUIRE(cleared.assign("\xE9\xE9", 2));
    cleared.clear();
    const unsigned char* storage = cleared.getData();
    CHECK_FALSE(convertCodePage(cleared, true));
    CHECK(cleared.getData() == storage);
    CHECK(cleared.getCapacity() == 3);
    CHECK(cleared.getLength() == 0);
}

TEST_CASE("convertCodePage empties a buffer whose converted text exceeds the size limit") {
    requireCodePage1252();
    AutoBuff b;
    const std::string fits(32767, '\xE9'); // 65534 bytes of UTF-8
    fill(b, fits);
    CHECK(convertCodePage(b, true));
    CHECK(b.getLength() == 65534);
    CHECK(b.getCapacity() == 65535);
    CHECK(contentOf(b) == repeated("\xC3\xA9", 32767));

    const std::string tooLong(32768, '\xE9'); // 65536 bytes of UTF-8
    fill(b, tooLong);
    CHECK_FALSE(convertCodePage(b, true));
    CHECK(b.getLength() == 0);
    CHECK(b.getText()[0] == 0);
}

TEST_CASE("messageRemoveBlanks removes blank characters, not bytes") {
    requireCodePage1252();
    struct Case {
        std::string field;
        std::string shown;
    } cases[] = {
        {"  caf\xE9 \xA0" "au\tlait\r\n", "caf\xE9" "aulait"},
        // The euro sign, the ellipsis and Y with diaeresis sit at bytes whose Latin-1 meaning is a
        // control character, but they are not blanks.
        {"\x80 \x85 \x9F", "\x80\x85\x9F"},
        {"soft\xADhyphen", "softhyphen"},
        {" \t\r\n\xA0 ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.field);
        AutoBuff b;
        fill(b, c.field);
        messageRemoveBlanks(b);
        CHECK(contentOf(b) == c.shown);
        CHECK(isTerminated(b));
    }
}

TEST_CASE("messageUrlEncode percent-encodes the UTF-8 form of the field") {
    requireCodePage1252();
    struct Case {
        std::string field;
        std::string shown;
    } cases[] = {
        {"\xE9", "%c3%a9"},
        {"a b+\xE9", "a%20b%2b%c3%a9"},
        {"\x80", "%e2%82%ac"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"100%", "100%25"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.field);
        AutoBuff b;
        fill(b, c.field);
        messageUrlEncode(b);
        CHECK(contentOf(b) == c.shown);
        CHECK(isTerminated(b));
        CHECK(b.getSizeLimit() == 65535);
    }
}

TEST_CASE("messageUrlEncode at the size limit") {
    requireCodePage1252();
    AutoBuff b;

    // 10922 e-acute: 21844 bytes of UTF-8, whose encoding and NUL take 65533 bytes.
    fill(b, std::string(10922, '\xE9'));
    messageUrlEncode(b);
    CHECK(b.getLength() == 65532);
    CHECK(contentOf(b) == repeated("%c3%a9", 10922));

    // One more: the encoding would not fit, and the field gets the UTF-8 text unencoded.
    fill(b, std::string(10923, '\xE9'));
    messageUrlEncode(b);
    CHECK(contentOf(b) == repeated("\xC3\xA9", 10923));
    CHECK(isTerminated(b));
}

TEST_CASE("messageUrlDecode decodes percent pairs as UTF-8 into the active code page") {
    requireCodePage1252();
    struct Case {
        std::string field;
        std::string shown;
    } cases[] = {
        {"%c3%a9", "\xE9"},
        {"%C3%A9", "\xE9"},
        {"%e2%82%ac", "\x80"},
        {"caf%C3%A9+au%20lait", "caf\xE9+au lait"},
        {"%e9", "?"},   // a lone byte is not UTF-8: the conversion's replacement character
        {"100%", "100%"},
        {"\xE9t\xE9", "?t?"}, // the field's own bytes are taken as UTF-8 too
        {"", ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.field);
        AutoBuff b;
        fill(b, c.field);
        messageUrlDecode(b);
        CHECK(contentOf(b) == c.shown);
        CHECK(isTerminated(b));
    }
}

TEST_CASE("messageUrlDecode keeps the bytes behind a decoded NUL") {
    requireCodePage1252();
    AutoBuff b;
    fill(b, "ab%00cd");
    messageUrlDecode(b);
    CHECK(b.getLength() == 5);
    CHECK(contentOf(b) == std::string("ab\0cd", 5));
    CHECK(std::strlen(b.getText()) == 2);
}

TEST_CASE("URL encoding and decoding give the field back") {
    requireCodePage1252();
    const std::string texts[] = {"caf\xE9 \x80 100% a+b/\xFF", "\x85\x9F\xA0\xAD", "plain"};
    for (const std::string& text : texts) {
        CAPTURE(text);
        AutoBuff b;
        fill(b, text);
        messageUrlEncode(b);
        messageUrlDecode(b);
        CHECK(contentOf(b) == text);
    }
}
