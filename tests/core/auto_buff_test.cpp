// AutoBuff: exact growth, the size limit, terminators, gaps and line breaks.
#include "tests/buffer_checks.h"
#include "shared/auto_buff.h"

#include <doctest/doctest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The size limit of a new AutoBuff. A capacity may equal it, but content plus its NUL may not
// exceed it.
const int kLimit = 65535;

// A buffer holding `text`, with the exact capacity that assign gives (length + 1).
void fill(AutoBuff& b, const std::string& text) {
    // REQUIRE ends the test case when the assign fails, so later checks never run on a buffer that
    // was not filled.
    REQUIRE(b.assign(text.data(), static_cast<int>(text.size())));
}

} // namespace

TEST_CASE("a new buffer is empty and has the standard limit") {
    AutoBuff b;
    CHECK(b.getData() == nullptr);
    CHECK(b.getCapacity() == 0);
    CHECK(b.getLength() == 0);
    CHECK(b.getSizeLimit() == 65535);
}

// fill gives "abcdef" a capacity of 7: six bytes plus the NUL.
TEST_CASE("resize sets the capacity exactly and keeps or drops the content") {
    AutoBuff b;
    fill(b, "abcdef");
    REQUIRE(b.getCapacity() == 7);

    SUBCASE("growing while keeping keeps the content") {
        CHECK(b.resize(20, true));
        CHECK(b.getCapacity() == 20);
        CHECK(contentOf(b) == "abcdef");
    }
    SUBCASE("growing without keeping empties it") {
        CHECK(b.resize(20, false));
        CHECK(b.getCapacity() == 20);
        CHECK(b.getLength() == 0);
    }
    SUBCASE("the current capacity without keeping changes nothing") {
        CHECK(b.resize(7, false));
        CHECK(b.getCapacity() == 7);
        CHECK(contentOf(b) == "abcdef");
    }
    // Resizing to 4 keeps the first four bytes and makes the length equal the capacity, leaving no
    // room for a NUL. terminate then grows the capacity by exactly one, to 5.
    SUBCASE("shrinking while keeping cuts the content and leaves it unterminated") {
        CHECK(b.resize(4, true));
        CHECK(b.getCapacity() == 4);
        CHECK(contentOf(b) == "abcd");
        CHECK_FALSE(isTerminated(b));
        CHECK(b.terminate());
        CHECK(b.getCapacity() == 5);
        CHECK(std::string(b.getText()) == "abcd");
    }
    SUBCASE("the size limit itself is allowed") {
        CHECK(b.resize(kLimit, true));
        CHECK(b.getCapacity() == kLimit);
        CHECK(contentOf(b) == "abcdef");
    }
    // Both one past the limit and the largest int must fail, and the storage pointer must not
    // move.
    SUBCASE("beyond the size limit fails and changes nothing") {
        const unsigned char* before = b.getData();
        for (int tooLarge : {kLimit + 1, INT_MAX}) {
            CHECK_FALSE(b.resize(tooLarge, true));
            CHECK(b.getData() == before);
            CHECK(b.getCapacity() == 7);
            CHECK(contentOf(b) == "abcdef");
        }
    }
    // INT_MIN and -1 act like 0: the storage is released and not kept at size zero.
    SUBCASE("zero or a negative capacity releases the storage") {
        for (int none : {0, -1, INT_MIN}) {
            fill(b, "abcdef");
            CHECK(b.resize(none, true));
            CHECK(b.getData() == nullptr);
            CHECK(b.getCapacity() == 0);
            CHECK(b.getLength() == 0);
        }
    }
}

// "first text" is 10 bytes, so the capacity is 11.
TEST_CASE("assign replaces the content and grows only when it must") {
    AutoBuff b;
    fill(b, "first text");
    CHECK(b.getCapacity() == 11);

    SUBCASE("a shorter content keeps the larger storage") {
        fill(b, "abc");
        CHECK(contentOf(b) == "abc");
        CHECK(isTerminated(b));
        CHECK(b.getCapacity() == 11);
    }
    SUBCASE("a longer content grows to exactly its length plus one") {
        fill(b, "a somewhat longer text");
        CHECK(contentOf(b) == "a somewhat longer text");
        CHECK(b.getCapacity() == 23);
        CHECK(isTerminated(b));
    }
    // The length comes from the count, not from a NUL, so the inner and trailing NULs are all
    // content; isTerminated then looks at byte 5.
    SUBCASE("bytes with NULs inside count by length") {
        const char raw[] = {'a', 0, 'b', 0, 0};
        CHECK(b.assign(raw, 5));
        CHECK(b.getLength() == 5);
        CHECK(contentOf(b) == std::string(raw, 5));
        CHECK(isTerminated(b));
    }
    // Assigning nothing reports success and frees the storage, whereas clear keeps it.
    SUBCASE("nothing, from a null source or a count below 1, frees the storage") {
        struct Case {
            const char* source;
            int count;
        } cases[] = {{nullptr, 5}, {"abc", 0}, {"abc", -3}};
        for (const Case& c : cases) {
            fill(b, "again");
            CHECK(b.assign(c.source, c.count));
            CHECK(b.getData() == nullptr);
            CHECK(b.getCapacity() == 0);
            CHECK(b.getLength() == 0);
        }
    }
}

// kLimit - 1 bytes plus the NUL fill the limit exactly: 65534 + 1 = 65535.
TEST_CASE("assign at the size limit") {
    AutoBuff b;
    std::string big(kLimit, 'x');

    CHECK(b.assign(big.data(), kLimit - 1));
    CHECK(b.getLength() == kLimit - 1);
    CHECK(b.getCapacity() == kLimit);
    CHECK(isTerminated(b));

    // A failing assign has already cleared the old content, unlike a failing resize, which leaves
    // it whole. Byte 0 still reads as a NUL through the kept storage.
    SUBCASE("65535 bytes need a capacity of 65536 and fail, leaving the buffer cleared") {
        CHECK_FALSE(b.assign(big.data(), kLimit));
        CHECK(b.getLength() == 0);
        CHECK(b.getText()[0] == 0);
    }
    // INT_MAX plus one does not fit in an int, and the call must fail instead of allocating.
    SUBCASE("a count whose length plus one overflows fails cleanly") {
        CHECK_FALSE(b.assign(big.data(), INT_MAX));
        CHECK(b.getLength() == 0);
    }
}

TEST_CASE("append adds bytes behind the content with exact growth") {
    AutoBuff b;

    // Each append grows the capacity to exactly the new length plus one: 3 + 1 = 4, then 5 + 1 =
    // 6.
    SUBCASE("into a buffer with no storage it allocates exactly count plus one") {
        CHECK(b.append("abc", 3));
        CHECK(b.getCapacity() == 4);
        CHECK(contentOf(b) == "abc");
        CHECK(isTerminated(b));
        CHECK(b.append("de", 2));
        CHECK(b.getCapacity() == 6);
        CHECK(contentOf(b) == "abcde");
        CHECK(isTerminated(b));
    }
    // With capacity 16, both appends fit (6 bytes plus the NUL), so the storage pointer stays the
    // same.
    SUBCASE("it uses spare capacity without reallocating") {
        REQUIRE(b.resize(16, false));
        const unsigned char* storage = b.getData();
        CHECK(b.append("abc", 3));
        CHECK(b.append("def", 3));
        CHECK(b.getData() == storage);
        CHECK(b.getCapacity() == 16);
        CHECK(contentOf(b) == "abcdef");
        CHECK(isTerminated(b));
    }
    // The shrinking resize leaves "abc" with no NUL. append writes from byte 3 and then
    // terminates.
    SUBCASE("behind a content cut by a shrinking resize") {
        fill(b, "abcdef");
        REQUIRE(b.resize(3, true));
        CHECK(b.append("XY", 2));
        CHECK(contentOf(b) == "abcXY");
        CHECK(isTerminated(b));
    }
    // Appending nothing reports failure, unlike assign. The capacity stays 4 from fill("abc").
    SUBCASE("nothing to append fails and changes nothing") {
        fill(b, "abc");
        CHECK_FALSE(b.append("x", 0));
        CHECK_FALSE(b.append("x", -1));
        CHECK_FALSE(b.append(nullptr, 1));
        CHECK(contentOf(b) == "abc");
        CHECK(b.getCapacity() == 4);
    }
    // From kLimit - 2 bytes (capacity kLimit - 1), two more bytes would need a capacity of kLimit
    // + 1 and fail, while one more needs exactly kLimit and succeeds.
    SUBCASE("beyond the size limit it fails and changes nothing") {
        std::string big(kLimit, 'x');
        REQUIRE(b.assign(big.data(), kLimit - 2));
        CHECK_FALSE(b.append("ab", 2));
        CHECK_FALSE(b.append(big.data(), INT_MAX));
        CHECK(b.getLength() == kLimit - 2);
        CHECK(b.getCapacity() == kLimit - 1);
        CHECK(b.append("a", 1));
        CHECK(b.getLength() == kLimit - 1);
        CHECK(b.getCapacity() == kLimit);
    }
}

TEST_CASE("insertGap shifts the content right within the capacity") {
    AutoBuff b;
    fill(b, "abcdef");

    // With capacity 10 and a NUL at byte 6, a 2-byte gap at 2 moves "cdef" and its NUL to bytes 4
    // to 8. Bytes 2 and 3 keep "cd", which gives "abcdcdef".
    SUBCASE("with room, the content and its NUL move and the gap keeps the old bytes") {
        REQUIRE(b.resize(10, true));
        REQUIRE(b.terminate());
        CHECK(b.insertGap(2, 2));
        CHECK(b.getLength() == 8);
        CHECK(contentOf(b) == "abcdcdef");
        CHECK(isTerminated(b));
        CHECK(b.getCapacity() == 10);
    }
    // At capacity 7, the new length 6 + 2 = 8 is cut to 7. The shifted "cdef" loses its last byte,
    // giving "ab", then "cd", then "cde".
    SUBCASE("bytes pushed to the capacity or beyond are dropped") {
        CHECK(b.insertGap(2, 2));
        CHECK(b.getCapacity() == 7);
        CHECK(b.getLength() == 7);
        CHECK(contentOf(b) == "abcdcde");
    }
    // Length 4 equals capacity 4. The gap at 1 shifts "bcd" right by one, the 'd' falls off, and
    // the length stays 4.
    SUBCASE("a full, unterminated buffer never has a byte read or written past its storage") {
        REQUIRE(b.resize(4, true)); // "abcd", length == capacity
        CHECK(b.insertGap(1, 1));
        CHECK(b.getLength() == 4);
        CHECK(contentOf(b) == "abbc");
    }
    // Every byte after position 1 would move past the capacity. The gap keeps the old bytes, so
    // the first six still read "abcdef", and the length is capped at the capacity of 7.
    SUBCASE("a huge count drops everything behind the position") {
        CHECK(b.insertGap(1, INT_MAX));
        CHECK(b.getLength() == 7);
        CHECK(contentOf(b).substr(0, 6) == "abcdef");
    }
    // Positions 6 and 7 are at or past the end of "abcdef", -1 lies before it, and counts of 0 or
    // -1 open no gap.
    SUBCASE("no gap for a bad count or position, and nothing changes") {
        struct Case {
            int position;
            int count;
        } cases[] = {{6, 1}, {7, 1}, {-1, 1}, {0, 0}, {2, -1}};
        for (const Case& c : cases) {
            CAPTURE(c.position);
            CAPTURE(c.count);
            CHECK_FALSE(b.insertGap(c.position, c.count));
            CHECK(contentOf(b) == "abcdef");
        }
    }
    SUBCASE("an empty buffer has nowhere to open a gap") {
        AutoBuff empty;
        CHECK_FALSE(empty.insertGap(0, 1));
    }
}

TEST_CASE("insertLineBreak puts CR LF after byte 30, or at the end of a shorter text") {
    const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvw"; // 59 bytes
    // Each case lists the text length, the line-break byte count and the expected break position.
    // Count 2 inserts "\r\n" and count 1 only "\r"; a text of 30 bytes or fewer gets the break at
    // its end.
    struct Case {
        int length;
        int count;
        int breakAt;
    } cases[] = {{59, 2, 30}, {31, 2, 30}, {30, 2, 30}, {20, 2, 20}, {0, 2, 0}, {59, 1, 30}, {20, 1, 20}};
    for (const Case& c : cases) {
        CAPTURE(c.length);
        CAPTURE(c.count);
        AutoBuff b;
        const std::string text = digits.substr(0, static_cast<size_t>(c.length));
        // A length of 0 leaves the buffer with no storage, so insertLineBreak must also work
        // starting from nothing.
        if (c.length > 0)
            fill(b, text);
        CHECK(b.insertLineBreak(c.count));
        const std::string lineBreak = std::string("\r\n").substr(0, static_cast<size_t>(c.count));
        std::string expected = text;
        expected.insert(static_cast<size_t>(c.breakAt), lineBreak);
        CHECK(contentOf(b) == expected);
        // The capacity grows to exactly length + count + 1, for example 59 + 2 + 1 = 62.
        CHECK(b.getCapacity() == c.length + c.count + 1);
        CHECK(isTerminated(b));
    }
}

TEST_CASE("insertLineBreak fails without a count or without room under the limit") {
    AutoBuff b;
    fill(b, std::string(40, 'x'));
    CHECK_FALSE(b.insertLineBreak(0));
    CHECK(contentOf(b) == std::string(40, 'x'));

    // kLimit - 3 bytes plus 2 plus the NUL is exactly kLimit and succeeds. kLimit - 2 bytes would
    // need kLimit + 1 and must fail without touching the content.
    std::string nearLimit(kLimit - 3, 'y');
    fill(b, nearLimit);
    CHECK(b.insertLineBreak(2));
    CHECK(b.getLength() == kLimit - 1);
    CHECK(b.getCapacity() == kLimit);

    std::string overLimit(kLimit - 2, 'y');
    fill(b, overLimit);
    CHECK_FALSE(b.insertLineBreak(2));
    CHECK(contentOf(b) == overLimit);
    CHECK(isTerminated(b));
}

TEST_CASE("terminate puts a NUL after the content and grows by one byte when full") {
    SUBCASE("a buffer with no storage gets one byte holding a NUL") {
        AutoBuff b;
        CHECK(b.terminate());
        CHECK(b.getCapacity() == 1);
        CHECK(b.getLength() == 0);
        CHECK(b.getData()[0] == 0);
    }
    // setLen accepts a length equal to the capacity, and terminate then needs one more byte, so 4
    // grows to 5.
    SUBCASE("a length set to the capacity is allowed and the terminator grows the buffer") {
        AutoBuff b;
        REQUIRE(b.resize(4, false));
        std::memcpy(b.getData(), "wxyz", 4);
        CHECK(b.setLen(4));
        CHECK(b.terminate());
        CHECK(b.getCapacity() == 5);
        CHECK(std::string(b.getText()) == "wxyz");
    }
    // At the limit there is no byte left to grow by, so terminate fails and leaves both length and
    // capacity at kLimit.
    SUBCASE("a full buffer at the limit cannot be terminated") {
        AutoBuff b;
        REQUIRE(b.resize(kLimit, false));
        REQUIRE(b.setLen(kLimit));
        CHECK_FALSE(b.terminate());
        CHECK(b.getCapacity() == kLimit);
        CHECK(b.getLength() == kLimit);
    }
}

// setLen accepts lengths from 0 up to the capacity (7 here), so 8 fails. Shortening to 3 leaves
// 'd' at byte 3, because no NUL is written.
TEST_CASE("setLen stays within the storage and writes no NUL") {
    AutoBuff b;
    CHECK_FALSE(b.setLen(0)); // no storage
    fill(b, "abcdef");
    CHECK_FALSE(b.setLen(-1));
    CHECK_FALSE(b.setLen(8));
    CHECK(b.getLength() == 6);
    CHECK(b.setLen(3));
    CHECK(b.getLength() == 3);
    CHECK(b.getData()[3] == 'd');
}

// clear keeps the storage and its capacity, yet byte 0 reads as a NUL afterwards.
TEST_CASE("clear empties the text but keeps the storage") {
    AutoBuff none;
    none.clear();
    CHECK(none.getData() == nullptr);
    CHECK(none.getLength() == 0);

    AutoBuff b;
    fill(b, "abcdef");
    const unsigned char* storage = b.getData();
    b.clear();
    CHECK(b.getLength() == 0);
    CHECK(b.getData() == storage);
    CHECK(b.getCapacity() == 7);
    CHECK(b.getText()[0] == 0);
}

TEST_CASE("adopt takes the other buffer's storage and leaves it empty") {
    AutoBuff target;
    fill(target, "old content");
    AutoBuff source;
    fill(source, "new");
    const unsigned char* storage = source.getData();

    // The target ends with the source's own storage pointer and its capacity of 4, which shows
    // that adopt moves the storage rather than copying it.
    target.adopt(source);
    CHECK(target.getData() == storage);
    CHECK(target.getCapacity() == 4);
    CHECK(contentOf(target) == "new");
    CHECK(target.getSizeLimit() == kLimit);
    CHECK(source.getData() == nullptr);
    CHECK(source.getCapacity() == 0);
    CHECK(source.getLength() == 0);

    // Adopting itself must leave the content in place.
    target.adopt(target);
    CHECK(contentOf(target) == "new");
}

TEST_CASE("format writes printf-style text") {
    AutoBuff b;

    // "RSA, 2048 bits" is 14 bytes long, so the exact capacity is 15.
    SUBCASE("into an empty buffer, with the exact capacity") {
        CHECK(b.format("%s, %d bits", "RSA", 2048));
        CHECK(contentOf(b) == "RSA, 2048 bits");
        CHECK(b.getCapacity() == 15);
        CHECK(isTerminated(b));
    }
    // The 5-byte result reuses the 31-byte storage left by the earlier 30-byte content.
    SUBCASE("into a larger buffer, replacing its content") {
        fill(b, "a much longer previous content");
        CHECK(b.format("%02X:%02X", 0xA, 0xBC));
        CHECK(contentOf(b) == "0A:BC");
        CHECK(b.getCapacity() == 31);
        CHECK(isTerminated(b));
    }
    // An empty result counts as a failure, unlike assigning nothing, and the old content stays.
    SUBCASE("an empty result or a null format fails and keeps the previous content") {
        fill(b, "kept");
        CHECK_FALSE(b.format("%s", ""));
        CHECK_FALSE(b.format(nullptr));
        CHECK(contentOf(b) == "kept");
    }
    // "%*d" pads 7 to the given width. A width of kLimit needs kLimit + 1 bytes and fails; kLimit
    // - 1 fits exactly, with the '7' as its last byte at index kLimit - 2.
    SUBCASE("a result that cannot fit under the limit fails and keeps the previous content") {
        fill(b, "kept");
        CHECK_FALSE(b.format("%*d", kLimit, 7));
        CHECK(contentOf(b) == "kept");
        CHECK(b.format("%*d", kLimit - 1, 7));
        CHECK(b.getLength() == kLimit - 1);
        CHECK(b.getCapacity() == kLimit);
        CHECK(b.getText()[kLimit - 2] == '7');
    }
}
