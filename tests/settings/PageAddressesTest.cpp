#include <gtest/gtest.h>

#include "platform/store/SettingsStore.h"
#include "settings/PageAddresses.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

TEST(PageAddressesTest, OnlyHttpAndHttpsAddressesOpenAndTheAccessValueIsFourDigits)
{
    for (auto const& [address, openable] : std::initializer_list<std::pair<char const*, bool>> {
             { "https://example.org/", true }, { "HTTP://example.org", true }, { "http://", false },
             { "javascript:alert(1)", false }, { "file:///etc/passwd", false }, { "ftp://example.org", false },
             { "https://example.org/a b", false }, { "https://example.org/\n", false }, { "", false },
             { "https:///path", false }, { "https://:443/", false }, { "https://evil.example\\@example.org/", false },
             { "https://user@example.org:8443/a?b#c", true }, { "https://ex\xc3\xa4mple.org/", false } })
        EXPECT_EQ(settings::isOpenableAddress(address), openable) << address;

    platform::SettingsStore store;
    for (auto const& [value, ok] : std::initializer_list<std::pair<char const*, bool>> {
             { "1234", true }, { "123", false }, { "12345", false }, { "12a4", false }, { "", false } }) {
        store.setString(value, keys::ticketsAccessValue);
        EXPECT_EQ(settings::ticketsPageAddress(store).has_value(), ok) << value;
    }
    store.setString("1234", keys::ticketsAccessValue);
    EXPECT_EQ(
        settings::ticketsPageAddress(store), "https://support.example.com/tickets/?key=1234&version=1.00&app=Nimbrel");
}

}
}
