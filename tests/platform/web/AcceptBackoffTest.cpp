#include "platform/web/AcceptBackoff.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <vector>

namespace nimbrel::web {
namespace {

TEST(AcceptBackoff, RestsDoubleFromATenthOfASecondToOneSecondAndStartOverAfterASuccess)
{
    support::LogCapture logs;
    AcceptBackoff backoff;
    std::vector<double> rests;
    for (int i = 0; i < 6; ++i)
        rests.push_back(backoff.failed(0, true));
    EXPECT_EQ(rests, (std::vector<double> { 0.1, 0.2, 0.4, 0.8, 1.0, 1.0 }));
    backoff.succeeded();
    EXPECT_EQ(backoff.failed(5, true), 0.1);
}

// Whoever exhausts the descriptors can do it again and again: a spell is logged when it begins
// at most once a minute, and its end says how many connections were turned away.
TEST(AcceptBackoff, ASpellIsLoggedWhenItBeginsAtMostOnceAMinuteAndWhenItEnds)
{
    support::LogCapture logs;
    AcceptBackoff backoff;
    std::string const begins = "web: out of file descriptors; new connections wait until some are free";
    backoff.failed(100.0, true);
    backoff.failed(100.1, true);
    backoff.failed(100.3, false); // none was waiting
    backoff.succeeded();
    EXPECT_EQ(logs.lines(),
        (std::vector<std::string> {
            begins, "web: accepting connections again (2 turned away while out of file descriptors)" }));

    backoff.failed(159.0, true);
    backoff.succeeded();
    EXPECT_EQ(logs.lines().size(), 2u);
    backoff.succeeded(); // a connection accepted outside a spell says nothing

    backoff.failed(160.0, true);
    backoff.succeeded();
    ASSERT_EQ(logs.lines().size(), 4u);
    EXPECT_EQ(logs.lines()[2], begins);
    EXPECT_EQ(logs.lines()[3], "web: accepting connections again (1 turned away while out of file descriptors)");
}

}
}
