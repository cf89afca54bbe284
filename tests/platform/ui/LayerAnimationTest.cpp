/*
 * Checks keyed animations laid over a view's own values. While one runs it decides what
 * presentation() shows, and the model value behind alpha() stays as it was. When it ends or is
 * removed, the model value shows again. Time comes from advanceTo, and presentationAt() looks at
 * other times without moving the clock.
 */
#include <memory>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {
namespace {

using testing::UiFixture;

class LayerAnimationTest : public UiFixture {
protected:
    std::shared_ptr<View> icon = std::make_shared<View>(Rect { 0, 0, 20, 20 });

    // The timer-active icon's pulse: opacity 1 -> 0 over 5 s, linear, back again, forever.
    static LayerAnimation pulse()
    {
        // The 5 s cover one direction only, so with the way back a full cycle takes 10 s.
        auto animation = LayerAnimation::basic(LayerKeyPath::Opacity, 1.0, 0.0, 5.0);
        animation.timing = AnimationCurve::Linear;
        animation.autoreverses = true;
        animation.repeatCount = LayerAnimation::forever;
        return animation;
    }
};

TEST_F(LayerAnimationTest, OpacityPulseFadesOutForFiveSecondsAndBackForFiveForever)
{
    advanceTo(2);
    icon->addAnimation(pulse(), "opacity");
    struct Sample {
        double time;
        double alpha;
    };
    // The pulse starts at 2, so 4.5 is 2.5 s in, halfway down, and 9.5 is 7.5 s in, halfway back
    // up. The last sample lies a thousand full cycles later and shows that no error builds up.
    for (auto const& [time, alpha] : std::vector<Sample> { { 2, 1 }, { 3, 0.8 }, { 4.5, 0.5 }, { 7, 0 }, { 9.5, 0.5 },
             { 12, 1 }, { 14.5, 0.5 }, { 17, 0 }, { 2 + 10 * 1000 + 2.5, 0.5 } }) {
        advanceTo(time);
        EXPECT_NEAR(icon->presentation().alpha, alpha, 1e-9) << time;
    }
    // It never touches the model value and never ends.
    EXPECT_DOUBLE_EQ(icon->alpha(), 1);
    EXPECT_NE(icon->animationForKey("opacity"), nullptr);
}

TEST_F(LayerAnimationTest, AddingUnderTheSameKeyReplacesAndRestartsTheCycle)
{
    icon->addAnimation(pulse(), "opacity");
    advanceTo(3);
    icon->addAnimation(pulse(), "opacity");
    // The first pulse would show 0.4 at 3 s. The new one starts over at 1 and is halfway down at
    // 5.5, where the old one would be at 0.1.
    EXPECT_DOUBLE_EQ(icon->presentation().alpha, 1);
    advanceTo(5.5);
    EXPECT_NEAR(icon->presentation().alpha, 0.5, 1e-9);
    icon->removeAnimation("opacity");
    EXPECT_DOUBLE_EQ(icon->presentation().alpha, 1);
}

TEST_F(LayerAnimationTest, FiniteAnimationShowsTheModelValueAgainWhenOverAndIsRemoved)
{
    auto grow = LayerAnimation::basic(LayerKeyPath::Scale, 1.0, 2.0, 1.0);
    grow.repeatCount = 2;
    icon->setTransform(Transform::scale(0.5, 0.75));
    icon->addAnimation(grow, "grow");
    // The animated scale replaces the model's and is not multiplied with it. Both times are
    // halfway through a run from 1 to 2, in the first and second repeat, hence 1.5 twice.
    EXPECT_EQ(icon->presentationAt(0.5).transform, Transform::scale(1.5));
    EXPECT_EQ(icon->presentationAt(1.5).transform, Transform::scale(1.5));
    advanceTo(1.999);
    EXPECT_NE(icon->animationForKey("grow"), nullptr);
    advanceTo(2);
    EXPECT_EQ(icon->animationForKey("grow"), nullptr);
    EXPECT_EQ(icon->presentation().transform, Transform::scale(0.5, 0.75));
}

TEST_F(LayerAnimationTest, HiddenAndTransformChangesLeaveThePulseRunning)
{
    icon->addAnimation(pulse(), "opacity");
    // The icon is hidden and shown again, and popped, while it pulses (as the screens do).
    advanceTo(1);
    icon->setHidden(true);
    icon->setTransform(Transform::scale(0.01));
    advanceTo(2);
    icon->setHidden(false);
    // The pop lasts from 2 to 2.2 s, so the transform has settled when it is checked at 2.5.
    View::animate(0.2, [&] { icon->setTransform(Transform::identity()); });
    advanceTo(2.5);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->presentation().transform, Transform::identity());
    // The pulse kept its start at 0 and is 2.5 s in. Had it paused for the hidden second, this
    // would be 0.7.
    EXPECT_NEAR(icon->presentation().alpha, 0.5, 1e-9);
}

TEST_F(LayerAnimationTest, LayerAnimationWinsOverAViewAnimationOfTheSameQuantity)
{
    View::animate(10, 0, AnimationCurve::Linear, [&] { icon->setAlpha(0); });
    EXPECT_DOUBLE_EQ(icon->presentationAt(5).alpha, 0.5);
    icon->addAnimation(pulse(), "opacity");
    // The view's own fade would show 0.75 here, 0.5 at 5 s and 0 at 10 s, so these values can only
    // come from the pulse.
    EXPECT_DOUBLE_EQ(icon->presentationAt(2.5).alpha, 0.5);
    EXPECT_DOUBLE_EQ(icon->presentationAt(5).alpha, 0);
    EXPECT_DOUBLE_EQ(icon->presentationAt(10).alpha, 1);
}

}
}
