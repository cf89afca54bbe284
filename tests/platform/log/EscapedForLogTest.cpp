#include <gtest/gtest.h>
#include <string>

#include "platform/log/Log.h"

namespace nimbrel::platform {

// Bytes from a request path or a file name can hold line breaks, terminal escapes and invalid
// UTF-8; in a log line each becomes visible text.
TEST(EscapedForLog, KeepsPrintableAsciiAndSpellsOutEverythingElse)
{
    EXPECT_EQ(escapedForLog("/resources/heavy.m4a?x=1"), "/resources/heavy.m4a?x=1");
    EXPECT_EQ(escapedForLog(std::string("a\nb\x1b[2J\\\xff\0", 10)), "a\\x0ab\\x1b[2J\\\\\\xff\\x00");
    EXPECT_EQ(escapedForLog("\r\nweb: refused GET / (403)"), "\\x0d\\x0aweb: refused GET / (403)");
}

}
