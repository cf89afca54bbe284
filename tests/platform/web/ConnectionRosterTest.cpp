#include "platform/web/ConnectionRoster.h"

#include <gtest/gtest.h>

namespace nimbrel::web {
namespace {

using Ids = std::vector<ConnectionRoster::Id>;

// Out of descriptors, idle connections go oldest first, those that never got past the access
// policy before any that did; a connection busy with a request is never let go.
TEST(ConnectionRoster, ShedsIdleUntrustedConnectionsOldestFirstThenTrustedOnes)
{
    ConnectionRoster roster(100);
    auto const trustedIdle = roster.add("10.0.0.2");
    auto const untrustedOld = roster.add("10.0.0.9");
    auto const busy = roster.add("10.0.0.9");
    auto const untrustedNew = roster.add("10.0.0.9");
    auto const gone = roster.add("10.0.0.9");
    roster.setTrusted(trustedIdle);
    roster.setIdle(busy, false);
    roster.remove(gone);
    roster.remove(gone); // a connection can end in more than one way

    EXPECT_EQ(roster.toShed(1), (Ids { untrustedOld }));
    EXPECT_EQ(roster.toShed(2), (Ids { untrustedOld, untrustedNew }));
    EXPECT_EQ(roster.toShed(10), (Ids { untrustedOld, untrustedNew, trustedIdle }));
    EXPECT_EQ(roster.size(), 4u);
    roster.setIdle(busy, true);
    EXPECT_EQ(roster.toShed(10), (Ids { untrustedOld, busy, untrustedNew, trustedIdle }));
}

// One address holding more idle connections than a browser ever does loses its oldest ones;
// connections busy with a request, and other addresses, are left alone.
TEST(ConnectionRoster, CapsIdleConnectionsPerAddress)
{
    ConnectionRoster roster(2);
    auto const first = roster.add("192.168.1.7");
    auto const second = roster.add("192.168.1.7");
    roster.add("192.168.1.8");
    EXPECT_EQ(roster.beyondPeerCap("192.168.1.7"), Ids {});
    roster.add("192.168.1.7");
    roster.add("192.168.1.7");
    EXPECT_EQ(roster.beyondPeerCap("192.168.1.7"), (Ids { first, second }));
    roster.setIdle(first, false);
    EXPECT_EQ(roster.beyondPeerCap("192.168.1.7"), (Ids { second }));
    EXPECT_EQ(roster.beyondPeerCap("192.168.1.8"), Ids {});
}

}
}
