/*
 * Stores access values of several shapes in a settings store and checks which of them yield a
 * tickets address, then the exact text of that address.
 */
#include <gtest/gtest.h>

#include "platform/store/SettingsStore.h"
#include "settings/PageAddresses.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

TEST(PageAddressesTest, TheTicketsPageNeedsAFourDigitAccessValue)
{
    platform::SettingsStore store;
    for (auto const& [value, ok] : std::initializer_list<std::pair<char const*, bool>> {
             { "1234", true }, { "123", false }, { "12345", false }, { "12a4", false }, { "", false } }) {
        store.setString(value, keys::ticketsAccessValue);
        EXPECT_EQ(settings::ticketsPageAddress(store).ok(), ok) << value;
    }
    // The loop leaves the empty value stored, so a good one goes back in before the result is
    // dereferenced.
    store.setString("1234", keys::ticketsAccessValue);
    EXPECT_EQ(
        *settings::ticketsPageAddress(store), "https://support.example.com/tickets/?key=1234&version=1.00&app=Nimbrel");
}

}
}
