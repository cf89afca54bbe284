/*
 * Runs isOpenableAddress over a table that pairs each address with the expected answer.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/ui/WebAddress.h"

namespace nimbrel::testing {
namespace {

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHostOpen)
{
    for (auto const& [address, openable] : std::initializer_list<std::pair<char const*, bool>> {
             { "https://example.org/", true }, { "HTTP://example.org", true }, { "http://", false },
             { "javascript:alert(1)", false }, { "file:///etc/passwd", false }, { "ftp://example.org", false },
             { "https://example.org/a b", false }, { "https://example.org/\n", false }, { "", false },
             { "https:///path", false }, { "https://:443/", false }, { "https://evil.example\\@example.org/", false },
             { "https://user@example.org:8443/a?b#c", true }, { "https://ex\xc3\xa4mple.org/", false } })
        EXPECT_EQ(ui::isOpenableAddress(address), openable) << address;
}

}
}
