#include <deque>
#include <memory>

#include <gtest/gtest.h>

#include "platform/random/Random.h"
#include "platform/ui/GravityBehavior.h"
#include "platform/ui/UiFixture.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "screens/showcase/ViewCornerRadius.h"
#include "screens/showcase/WaterController.h"

namespace nimbrel::testing {
namespace {

using ui::Rect;
using ui::View;

// Draws what the test lists, in order: for each drop, its r1 (0-149) then its r2 (0-349).
class ScriptedRandom final : public platform::Random {
public:
    std::deque<std::uint32_t> draws;
    int rand() override { return 0; }
    std::uint32_t arc4random() override { return 0; }
    std::uint32_t arc4random_uniform(std::uint32_t upperBound) override
    {
        EXPECT_FALSE(draws.empty());
        auto const value = draws.empty() ? 0 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        EXPECT_LT(value, upperBound);
        return value;
    }
    // Five drops with these r1 values, all at r2 = 0.
    void batch(std::initializer_list<std::uint32_t> r1)
    {
        for (auto value : r1) {
            draws.push_back(value);
            draws.push_back(0);
        }
    }
};

class Water : public ui::testing::UiFixture {
protected:
    std::shared_ptr<View> host(double height, double width = 375)
    {
        auto view = std::make_shared<View>(Rect { 0, 0, width, height });
        app.window()->addSubview(view);
        return view;
    }
    static bool alive(WaterController const& water, std::shared_ptr<View> const& drop)
    {
        bool const listed = std::find(water.drops.begin(), water.drops.end(), drop) != water.drops.end();
        EXPECT_EQ(listed, drop->superview() == water.view.get());
        return listed;
    }
    ScriptedRandom random;
};

TEST_F(Water, ABatchIsFiveThinDropsWhollyAboveTheTopEdgeFallingAtTwiceGravity)
{
    auto view = host(667);
    auto weather = std::make_shared<View>(Rect { 0, 0, 375, 667 });
    view->addSubview(weather);
    WaterController water(view, random);
    // The extremes of both draws and a middle one.
    random.draws = { 0, 0, 149, 349, 75, 100, 149, 0, 0, 349 };
    water.spawnFirst();

    ASSERT_EQ(water.drops.size(), 5u);
    Rect const expected[]
        = { { 10, -200, 1, 30 }, { 359, -51, 1, 30 }, { 110, -125, 1, 30 }, { 10, -51, 1, 30 }, { 359, -200, 1, 30 } };
    for (std::size_t i = 0; i < 5; ++i) {
        auto const& drop = *water.drops[i];
        EXPECT_EQ(drop.frame(), expected[i]) << i;
        EXPECT_LT(drop.frame().maxY(), 0) << "no drop is inside the host view when it is made";
        EXPECT_EQ(drop.backgroundColor(), ui::Color::rgb(0.56, 0.76, 0.85, 0.7));
        EXPECT_EQ(viewCornerRadius(drop), 2);
        EXPECT_EQ(drop.borderWidth(), 0);
        // Above everything already in the host view, the weather animation included.
        EXPECT_EQ(view->subviews()[1 + i], water.drops[i]);
    }
    EXPECT_EQ(water.gravityBehavior->items(), water.drops);
    EXPECT_EQ(water.gravityBehavior->gravityDirection(), (ui::Point { 0, 2.0 }));
    // 2000 points/s²: after half a second a drop has fallen 250 points, straight down.
    EXPECT_DOUBLE_EQ(water.drops[0]->frameAt(0.5).y, 50);
    EXPECT_DOUBLE_EQ(water.drops[0]->frameAt(0.5).x, 10);
}

TEST_F(Water, ADropGoesOnlyOnceItsTopEdgeIsStrictlyBelowTheBottom)
{
    // A drop made at -200 has fallen 1000 points at 1 s: its top edge lies exactly on the bottom
    // of an 800-point host then, and below it at the next pass.
    auto view = host(800);
    WaterController water(view, random);
    random.batch({ 0, 0, 0, 0, 0 });
    water.spawnFirst();
    auto const first = water.drops;

    struct Pass {
        double time;
        bool firstBatchAlive;
    };
    for (auto const& [time, firstBatchAlive] : { Pass { 0.2, true }, Pass { 1.0, true }, Pass { 1.2, false } }) {
        advanceTo(time);
        random.batch({ 0, 0, 0, 0, 0 });
        water.spawnFirst();
        SCOPED_TRACE(time);
        EXPECT_EQ(alive(water, first[0]), firstBatchAlive);
        if (time == 1.0) {
            EXPECT_DOUBLE_EQ(first[0]->frame().y, 800);
        }
    }
    // The removed drop left the behaviour too: it no longer moves.
    EXPECT_FALSE(first[0]->motion());
    EXPECT_TRUE(std::none_of(water.gravityBehavior->items().begin(), water.gravityBehavior->items().end(),
        [&](auto const& item) { return item == first[0]; }));
}

TEST_F(Water, OfTwoAdjacentDropsBelowTheBottomThePassTakesTheFirstAndTheNextPassTheSecond)
{
    // Drops 1 and 2 start at -51 and pass the bottom of a 300-point host by 0.6 s; the others
    // start at -200 and are still inside it.
    auto view = host(300);
    WaterController water(view, random);
    random.batch({ 0, 149, 149, 0, 0 });
    water.spawnFirst();
    auto const first = water.drops;

    advanceTo(0.6);
    random.batch({ 0, 0, 0, 0, 0 });
    water.spawnFirst();
    EXPECT_GT(first[2]->frame().y, 300);
    EXPECT_FALSE(alive(water, first[1]));
    EXPECT_TRUE(alive(water, first[2])) << "moved into the freed place after the pass had looked there";
    EXPECT_EQ(water.drops[1], first[2]);

    advanceTo(0.62);
    random.batch({ 0, 0, 0, 0, 0 });
    water.spawnFirst();
    EXPECT_FALSE(alive(water, first[2]));
    for (auto index : { 0, 3, 4 })
        EXPECT_TRUE(alive(water, first[index])) << index;
}

}
}
