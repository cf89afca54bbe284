/*
 * Checks how parseRange turns a Range header and a file size into one of three answers: the whole
 * file, one partial range or an unsatisfiable one. Byte positions are inclusive at both ends, and
 * a third argument caps the length of the answer.
 */
#include "platform/web/ByteRange.h"

#include <gtest/gtest.h>

namespace nimbrel::web {
namespace {

using Kind = RangeRequest::Kind;

// The first and last fields count only for Partial cases; elsewhere they are filler zeros.
struct RangeCase {
    char const* header;
    std::uint64_t size;
    Kind kind;
    std::uint64_t first;
    std::uint64_t last;
};

TEST(ByteRange, ParsesOneRangeAndIgnoresWhatItDoesNotUnderstand)
{
    RangeCase const cases[] = {
        { "", 1000, Kind::Whole, 0, 0 }, { "bytes=0-99", 1000, Kind::Partial, 0, 99 },
        { "bytes=100-", 1000, Kind::Partial, 100, 999 },
        { "bytes=990-2000", 1000, Kind::Partial, 990, 999 }, // end clamped to the file
        { "bytes=-10", 1000, Kind::Partial, 990, 999 }, // the last ten bytes
        { "bytes=-5000", 1000, Kind::Partial, 0, 999 }, // more than the file: all of it
        { "bytes=999-999", 1000, Kind::Partial, 999, 999 }, { " bytes= 5 - 9 ", 1000, Kind::Partial, 5, 9 },
        { "bytes=1000-", 1000, Kind::Unsatisfiable, 0, 0 }, // starts past the end
        { "bytes=-0", 1000, Kind::Unsatisfiable, 0, 0 },
        { "bytes=0-", 0, Kind::Unsatisfiable, 0, 0 }, // an empty file has no byte 0
        { "bytes=9-5", 1000, Kind::Whole, 0, 0 }, // malformed: ignored
        { "bytes=0-1,5-6", 1000, Kind::Whole, 0, 0 }, // several ranges: whole file
        { "items=0-5", 1000, Kind::Whole, 0, 0 }, { "bytes=abc-", 1000, Kind::Whole, 0, 0 },
        { "bytes=-1-2", 1000, Kind::Whole, 0, 0 }, { "bytes=+5-9", 1000, Kind::Whole, 0, 0 },
        { "bytes=5", 1000, Kind::Whole, 0, 0 }, { "bytes=99999999999999999999-", 1000, Kind::Whole, 0, 0 }, // overflow
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.header);
        // A cap of 0 means no cap: "bytes=100-" on 1000 bytes runs through to 999.
        RangeRequest const range = parseRange(c.header, c.size, 0);
        EXPECT_EQ(range.kind, c.kind);
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.last, c.last);
        }
    }
}

// From byte 100, a cap of 1,000,000 ends the answer at byte 1,000,099, and the client must ask for
// the rest. A ten-byte request is under the cap and keeps its length.
TEST(ByteRange, CapsALongAnswerSoTheClientAsksAgain)
{
    RangeRequest const range = parseRange("bytes=100-", 10'000'000, 1'000'000);
    EXPECT_EQ(range.kind, Kind::Partial);
    EXPECT_EQ(range.first, 100u);
    EXPECT_EQ(range.length(), 1'000'000u);
    EXPECT_EQ(parseRange("bytes=0-9", 10'000'000, 1'000'000).length(), 10u);
}

}
}
