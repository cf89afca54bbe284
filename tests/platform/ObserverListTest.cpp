/*
 * Checks how ObserverList behaves as observers come and go, above all in the middle of a
 * notification. add() returns a Subscription that keeps its observer registered until it is reset,
 * overwritten or destroyed, and notify() calls the observers in the order they were added. Most
 * tests use recorders that write to one shared list, so a single comparison checks both who was
 * called and in what order. The last two use lists of their own, for lifetimes and for the size
 * observer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ObserverList.h"

namespace nimbrel::platform::testing {
namespace {

using ::testing::ElementsAre;

struct ObserverListTest : ::testing::Test {
    ObserverList<int> list;
    std::vector<std::string> heard;

    // The callback keeps its own copy of the name but points to the fixture, so it must not be
    // called after the fixture is gone. Called with 2, the recorder named "first" adds "first 2".
    ObserverList<int>::Callback recorder(std::string name)
    {
        return [this, name](int value) { heard.push_back(name + " " + std::to_string(value)); };
    }
};

TEST_F(ObserverListTest, AnObserverIsCalledInOrderUntilItsSubscriptionIsDestroyed)
{
    auto first = list.add(recorder("first"));
    {
        auto second = list.add(recorder("second"));
        list.notify(1);
    }
    list.notify(2);
    EXPECT_THAT(heard, ElementsAre("first 1", "second 1", "first 2"));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ObserverListTest, AMovedSubscriptionKeepsTheObserverAndAssigningOverOneEndsIt)
{
    Subscription held;
    EXPECT_FALSE(held.active());
    {
        auto made = list.add(recorder("moved"));
        // The moved-from subscription is destroyed at the end of this block; as it no longer holds
        // the observer, that must not end it.
        held = std::move(made);
        EXPECT_FALSE(made.active());
    }
    list.notify(1);
    EXPECT_TRUE(held.active());

    // The right-hand side runs first, so for a moment both observers are registered; the
    // assignment then ends the old one, which leaves a size of 1.
    held = list.add(recorder("replacement"));
    list.notify(2);
    EXPECT_THAT(heard, ElementsAre("moved 1", "replacement 2"));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ObserverListTest, AnObserverMayEndItsOwnSubscriptionWhileItsCaptureStaysAliveForTheCall)
{
    std::optional<Subscription> self;
    self = list.add([&, witness = std::make_shared<int>(7)](int) {
        // Ending the subscription could destroy the very callback that is running, and the
        // captured witness with it. Reading the witness on the next line shows that it lives until
        // the call returns.
        self.reset();
        heard.push_back("self " + std::to_string(*witness));
    });
    auto next = list.add(recorder("next"));

    list.notify(1);
    list.notify(2);
    EXPECT_THAT(heard, ElementsAre("self 7", "next 1", "next 2"));
}

TEST_F(ObserverListTest, AnObserverEndedByAnotherDuringANotificationIsNotCalledInIt)
{
    // Declared before the observer that captures it by reference, and filled afterwards, so that
    // the ender comes first in the walk and can end an observer not yet reached.
    Subscription later;
    auto ender = list.add([&](int) {
        heard.push_back("ender");
        later.reset();
    });
    later = list.add(recorder("later"));

    list.notify(1);
    EXPECT_THAT(heard, ElementsAre("ender"));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ObserverListTest, AnObserverAddedDuringANotificationWaitsForTheNextOne)
{
    std::vector<Subscription> added;
    auto adder = list.add([&](int value) {
        // The guard keeps the second notification from adding another observer, so "added 2" can
        // come only from the one added during the first.
        if (value == 1)
            added.push_back(list.add(recorder("added")));
    });

    list.notify(1);
    EXPECT_TRUE(heard.empty());
    list.notify(2);
    EXPECT_THAT(heard, ElementsAre("added 2"));
}

TEST_F(ObserverListTest, ANestedNotificationReachesEveryoneAndEndsNobody)
{
    std::optional<Subscription> dropped;
    auto nester = list.add([&](int value) {
        heard.push_back("nester " + std::to_string(value));
        if (value == 1) {
            dropped.reset();
            // The inner walk runs to its end before the outer one goes on, hence "after 2" ahead
            // of "after 1". The dropped observer was ended before it and is heard in neither walk.
            // The test for 1 stops the recursion.
            list.notify(2);
        }
    });
    auto after = list.add(recorder("after"));
    dropped = list.add(recorder("dropped"));

    list.notify(1);
    EXPECT_THAT(heard, ElementsAre("nester 1", "nester 2", "after 2", "after 1"));
    EXPECT_EQ(list.size(), 2u);
}

TEST(ObserverListLifetime, ASubscriptionMayOutliveItsListAndTheListMayDieWhileNotifying)
{
    Subscription kept;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> const captureAlive = token;
    {
        ObserverList<> list;
        // Moving the token leaves the callback as its sole owner, so the weak pointer expires
        // exactly when the list destroys the callback.
        kept = list.add([token = std::move(token)] {});
    }
    // The list took its observers with it; ending the subscription reaches nothing.
    EXPECT_TRUE(captureAlive.expired());
    EXPECT_FALSE(kept.active());
    kept.reset();

    auto owner = std::make_unique<ObserverList<>>();
    int calls = 0;
    auto destroyer = owner->add([&] {
        ++calls;
        // Destroys the list from inside its own notification. The second observer is still called,
        // which makes two calls, and both subscriptions are left with no list to reach.
        owner.reset();
    });
    auto next = owner->add([&] { ++calls; });
    owner->notify();
    EXPECT_EQ(calls, 2) << "the walk finishes over the slots it started with";
    EXPECT_FALSE(destroyer.active());
}

TEST(ObserverListSize, TheSizeObserverHearsEachAddAndEachEnd)
{
    ObserverList<> list;
    std::vector<std::size_t> sizes;
    // The observer runs after the change has been made, so size() already includes it: 1 and 2 for
    // the adds, then 1 and 0 for the ends.
    list.setSizeObserver([&] { sizes.push_back(list.size()); });
    auto first = list.add([] {});
    {
        auto second = list.add([] {});
    }
    first.reset();
    first.reset(); // a second end is nothing
    EXPECT_THAT(sizes, ElementsAre(1u, 2u, 1u, 0u));
}

}
}
