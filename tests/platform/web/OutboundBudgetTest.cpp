#include "platform/web/OutboundBudget.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nimbrel::web {
namespace {

// A page as the budget sees it: how much it has queued, and whether it was let go.
struct FakePage : OutboundBudget::Member {
    OutboundBudget& budget;
    std::string name;
    std::size_t queued { 0 };
    bool letGoCalled { false };

    FakePage(OutboundBudget& owner, std::string pageName)
        : budget(owner)
        , name(std::move(pageName))
    {
        budget.join(*this);
    }
    virtual ~FakePage() = default;
    FakePage(FakePage const&) = delete;
    FakePage& operator=(FakePage const&) = delete;
    void queue(std::size_t bytes)
    {
        queued += bytes;
        budget.queued(bytes);
    }
    void sent(std::size_t bytes)
    {
        queued -= bytes;
        budget.release(bytes);
    }
    std::size_t queuedBytes() const override { return queued; }
    void letGo() override
    {
        letGoCalled = true;
        budget.leave(*this);
        budget.release(queued);
        queued = 0;
    }
};

TEST(OutboundBudget, PastTheLimitThePagesFurthestBehindAreLetGoUntilBackWithin)
{
    OutboundBudget budget(100);
    FakePage reading(budget, "reading"), slow(budget, "slow"), stalled(budget, "stalled");
    reading.queue(10);
    reading.sent(10);
    slow.queue(30);
    stalled.queue(60);
    EXPECT_EQ(budget.total(), 90u);
    EXPECT_FALSE(stalled.letGoCalled);

    reading.queue(20); // 110: the stalled page goes, and that is enough
    EXPECT_TRUE(stalled.letGoCalled);
    EXPECT_FALSE(slow.letGoCalled);
    EXPECT_FALSE(reading.letGoCalled);
    EXPECT_EQ(budget.total(), 50u);

    slow.queue(80); // 130 with only slow and reading left: slow alone brings it back within
    EXPECT_TRUE(slow.letGoCalled);
    EXPECT_FALSE(reading.letGoCalled);
    EXPECT_EQ(budget.total(), 20u);
}

TEST(OutboundBudget, APageThatAloneExceedsTheLimitIsLetGoItself)
{
    OutboundBudget budget(100);
    FakePage only(budget, "only");
    only.queue(101);
    EXPECT_TRUE(only.letGoCalled);
    EXPECT_EQ(budget.total(), 0u);
}

}
}
