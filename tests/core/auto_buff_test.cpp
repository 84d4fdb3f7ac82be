// AutoBuff: exact growth, the size limit, terminators, gaps and line breaks.
#include "shared/auto_buff.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>

TEST_CASE("a new buffer is empty and has the standard limit") {
    AutoBuff b;
    CHECK(b.getData() == nullptr);
    CHECK(b.getCapacity() == 0);
    CHECK(b.getLength() == 0);
    CHECK(b.getSizeLimit() == 65535);
}
