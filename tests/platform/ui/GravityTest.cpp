/*
 * Checks the falling motion that a GravityBehavior gives its items while it belongs to a
 * DynamicAnimator. A direction of length 1 means 1000 points per second squared. The tests move
 * the clock with advanceTo, then read frame() for the present or frameAt() for a chosen time.
 * Taking the item out or destroying the animator leaves the item where it has got to.
 */
#include <memory>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/DynamicAnimator.h"
#include "platform/ui/GravityBehavior.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {
namespace {

using testing::UiFixture;

class Gravity : public UiFixture {
protected:
    std::shared_ptr<View> host = std::make_shared<View>(Rect { 0, 0, 375, 667 });
    // Built from host, so it has to be declared after it.
    DynamicAnimator animator { host };
    std::shared_ptr<GravityBehavior> gravity = std::make_shared<GravityBehavior>();

    std::shared_ptr<View> drop(double x, double y)
    {
        auto view = std::make_shared<View>(Rect { x, y, 1, 30 });
        host->addSubview(view);
        return view;
    }
};

TEST_F(Gravity, TwiceStandardGravityFallsTwoThousandPointsPerSecondSquared)
{
    gravity->setGravityDirection({ 0, 2.0 });
    animator.addBehavior(gravity);
    advanceTo(1);
    auto item = drop(10, -200);
    gravity->addItem(item);
    // y = y0 + ½·2000·t²: analytic, readable at any time.
    EXPECT_DOUBLE_EQ(item->frameAt(1).y, -200);
    EXPECT_DOUBLE_EQ(item->frameAt(1.1).y, -200 + 1000 * 0.01);
    EXPECT_DOUBLE_EQ(item->frameAt(1.5).y, -200 + 1000 * 0.25);
    EXPECT_DOUBLE_EQ(item->frameAt(2).y, 800);
    EXPECT_DOUBLE_EQ(item->frameAt(2).x, 10);
    advanceTo(1.5);
    EXPECT_DOUBLE_EQ(item->frame().y, 50);
    EXPECT_EQ(item->modelFrame().y, -200) << "the model keeps where the motion started";
}

TEST_F(Gravity, RemovedItemStaysWhereItIs)
{
    animator.addBehavior(gravity);
    auto item = drop(0, 0);
    gravity->addItem(item);
    advanceTo(0.5);
    gravity->removeItem(*item);
    // With the default direction, ½·1000·0.5² = 125.
    EXPECT_DOUBLE_EQ(item->frame().y, 125);
    advanceTo(3);
    EXPECT_DOUBLE_EQ(item->frame().y, 125);
    EXPECT_FALSE(item->motion());
}

TEST_F(Gravity, ItemsWaitForTheBehaviourToJoinAnAnimatorAndChangingDirectionKeepsTheirSpeed)
{
    auto item = drop(0, 0);
    gravity->addItem(item);
    advanceTo(1);
    EXPECT_DOUBLE_EQ(item->frame().y, 0) << "not in an animator yet";
    animator.addBehavior(gravity);
    advanceTo(2);
    // The fall counts from joining at 1 s: ½·1000·1² = 500. Counted from 0 it would be 2000.
    EXPECT_DOUBLE_EQ(item->frame().y, 500);
    // Upwards now: it carries on at 1000 points/s and decelerates.
    gravity->setGravityDirection({ 0, -1 });
    EXPECT_DOUBLE_EQ(item->frameAt(2.5).y, 500 + 1000 * 0.5 - 500 * 0.25);
    // The top of the new motion: 500 + 1000·1 - 500·1² = 1000, where the speed reaches zero.
    EXPECT_DOUBLE_EQ(item->frameAt(3).y, 1000);
}

TEST_F(Gravity, DestroyingTheAnimatorStopsItsItems)
{
    auto item = drop(0, 0);
    {
        DynamicAnimator local(host);
        local.addBehavior(gravity);
        gravity->addItem(item);
        advanceTo(1);
    }
    advanceTo(2);
    // Still the 500 reached at 1 s, when the local animator went away. A fall that went on would
    // be at 2000 by now.
    EXPECT_DOUBLE_EQ(item->frame().y, 500);
}

}
}
