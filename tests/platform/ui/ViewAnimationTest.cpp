/*
 * Checks view animations on a manual clock: what is drawn at a given moment, when completions run
 * and whether they report a finished animation. The model value changes as soon as a block runs,
 * while the presentation value follows the curve, so tests read the two separately. The fixture
 * contains the pop, close and toggle sequences that screens use, built by starting one animation
 * from the completion of another. Shapes are sampled with presentationAt() without moving time;
 * completions need the loop to advance.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {
namespace {

using testing::UiFixture;

constexpr double tiny = 0.01;

class ViewAnimation : public UiFixture {
protected:
    std::shared_ptr<View> view = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    std::vector<std::pair<double, bool>> completions; // (time, finished)

    // Notes the clock time at which a completion runs together with its flag, so a test can check
    // both at once.
    View::Completion record()
    {
        return [this](bool finished) { completions.emplace_back(clock.now(), finished); };
    }
    double scale(double time) const { return view->presentationAt(time).transform.scaleX; }

    // The main screen's pop-in and close, written the way the screens write them.
    void popImage(std::shared_ptr<View> const& target, bool dontHide, double closeDelay, double animationDelay)
    {
        target->setTransform(Transform::scale(tiny));
        target->setHidden(false);
        // The animation block captures by reference because it runs during this call. The
        // completion runs later, when these parameters are gone, so it copies what it needs.
        View::animateWithSpring(
            0.2, animationDelay, 0.5, 1.5, AnimationCurve::EaseOut,
            [&] { target->setTransform(Transform::identity()); },
            [target, dontHide, closeDelay](bool) {
                // Starts only when the spring completes, so closeDelay counts from the end of the
                // pop-in. With dontHide set, the block changes nothing and its completion leaves
                // the view alone, so the view stays up.
                View::animate(
                    0.2, closeDelay, AnimationCurve::EaseOut,
                    [&] {
                        if (!dontHide)
                            target->setTransform(Transform::scale(tiny));
                    },
                    [target, dontHide](bool) {
                        if (!dontHide)
                            target->setHidden(true);
                    });
            });
    }
    // The view is shown first, or the shrinking could not be seen, and is hidden only on
    // completion. The completion ignores its flag, so an interrupted close hides the view as well.
    void closeView(std::shared_ptr<View> const& target, double closeDelay)
    {
        target->setHidden(false);
        View::animate(
            0.2, closeDelay, AnimationCurve::EaseOut, [&] { target->setTransform(Transform::scale(tiny)); },
            [target](bool) { target->setHidden(true); });
    }
    void toggle(std::shared_ptr<View> const& backdrop, std::shared_ptr<View> const& panel)
    {
        // The backdrop tells whether the pop-over is open. The panel's own hidden flag would not
        // do, since it stays false for the 0.2 s the panel takes to shrink.
        if (backdrop->isHidden()) {
            backdrop->setHidden(false);
            popImage(panel, true, 0, 0.1);
        } else {
            closeView(panel, 0);
            backdrop->setHidden(true);
        }
    }
};

TEST_F(ViewAnimation, SpringStartsAfterItsDelayOvershootsAndSettlesAtItsDuration)
{
    view->setTransform(Transform::scale(tiny));
    View::animateWithSpring(
        0.2, 0.2, 0.5, 1.5, AnimationCurve::EaseOut, [&] { view->setTransform(Transform::identity()); }, record());

    // The model value changes at once; what is drawn waits for the delay.
    EXPECT_EQ(view->transform(), Transform::identity());
    EXPECT_DOUBLE_EQ(scale(0.0), tiny);
    EXPECT_DOUBLE_EQ(scale(0.2), tiny);
    EXPECT_GT(scale(0.21), tiny);
    double peak = 0;
    // Samples the 0.2 s of the spring at 201 points, 1 ms apart, to catch the overshoot wherever
    // its peak lies.
    for (int i = 0; i <= 200; ++i)
        peak = std::max(peak, scale(0.2 + 0.2 * i / 200));
    EXPECT_GT(peak, 1.05) << "damping 0.5 overshoots";
    EXPECT_DOUBLE_EQ(scale(0.4), 1);
    EXPECT_DOUBLE_EQ(scale(5), 1);

    // One millisecond before the end (0.2 delay plus 0.2 duration) the animation must still be
    // attached and not completed.
    advanceTo(0.399);
    EXPECT_TRUE(completions.empty());
    EXPECT_NE(view->viewAnimation(AnimatableProperty::Transform), nullptr);
    advanceTo(0.4);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_DOUBLE_EQ(completions[0].first, 0.4);
    EXPECT_TRUE(completions[0].second);
    EXPECT_EQ(view->viewAnimation(AnimatableProperty::Transform), nullptr);
    advanceTo(2);
    EXPECT_EQ(completions.size(), 1u) << "a completion runs once";
}

TEST_F(ViewAnimation, EaseOutFollowsItsCurveFromTheValueShownWhenTheBlockRan)
{
    view->setAlpha(0.2);
    advanceTo(1);
    // Started at 1 s with a delay of 0.25 s, so it runs from 1.25 s to 1.75 s.
    View::animate(
        0.5, 0.25, AnimationCurve::EaseOut, [&] { view->setAlpha(1); }, record());

    auto const bezier = CubicBezier::forCurve(AnimationCurve::EaseOut);
    EXPECT_DOUBLE_EQ(view->alpha(), 1);
    EXPECT_DOUBLE_EQ(view->presentationAt(1.25).alpha, 0.2);
    for (double u : { 0.1, 0.5, 0.9 })
        EXPECT_NEAR(view->presentationAt(1.25 + 0.5 * u).alpha, 0.2 + 0.8 * bezier.progress(u), 1e-12) << u;
    // A linear curve would show exactly 0.2 + 0.8 * 0.5 = 0.6 at this halfway point.
    EXPECT_GT(view->presentationAt(1.5).alpha, 0.6) << "ease-out covers most of the way in the first half";
    advanceTo(1.75);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(1.75, true));
}

TEST_F(ViewAnimation, ReplacingOrCancellingAnAnimationCompletesItUnfinished)
{
    View::animate(
        1, 0, AnimationCurve::Linear, [&] { view->setAlpha(0); }, record());
    advanceTo(0.5);
    EXPECT_DOUBLE_EQ(view->presentation().alpha, 0.5);
    // A new block takes over from what is shown now.
    View::animate(
        1, 0, AnimationCurve::Linear, [&] { view->setAlpha(1); }, record());
    EXPECT_DOUBLE_EQ(view->presentationAt(0.5).alpha, 0.5);
    // The second animation goes from 0.5 at 0.5 s to 1 at 1.5 s, so at 1.0 s it is halfway: 0.5 +
    // 0.5 * 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(view->presentationAt(1.0).alpha, 0.75);
    // The clock is already at 0.5. This runs the loop so that the replaced animation's completion
    // is delivered.
    advanceTo(0.5);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(0.5, false));

    // A plain change cancels the running one; the view shows the new value at once.
    view->setAlpha(0.3);
    EXPECT_DOUBLE_EQ(view->presentation().alpha, 0.3);
    advanceTo(0.5);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1], std::make_pair(0.5, false));
    // Passes 1.0 s and 1.5 s, when the two stopped animations would have ended, to show that
    // neither completes again.
    advanceTo(3);
    EXPECT_EQ(completions.size(), 2u);
}

TEST_F(ViewAnimation, BlockWithoutChangesCompletesAtOnceAndSetsTwiceInOneBlockStillFinish)
{
    // With nothing to animate, the delay of 5 s does not apply and the completion is due at time
    // 0.
    View::animate(
        0.2, 5, AnimationCurve::EaseOut, [] {}, record());
    View::animate(
        0.2, 0, AnimationCurve::EaseOut,
        [&] {
            view->setAlpha(0.5);
            // The second set replaces the first within the same block. That must not count as an
            // interruption: the block completes once, finished, at 0.2 s.
            view->setAlpha(0.7);
        },
        record());
    advanceTo(0);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(0.0, true));
    advanceTo(0.2);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1], std::make_pair(0.2, true));
    EXPECT_DOUBLE_EQ(view->presentation().alpha, 0.7);
}

TEST_F(ViewAnimation, SettingTheSameValueInsideABlockStillAnimatesForItsDuration)
{
    view->setTransform(Transform::scale(tiny));
    // Start and end are equal, yet completion waits for 0.1 + 0.2 = 0.3 s, so sequences built on
    // completions keep their timing whatever the values.
    View::animate(
        0.2, 0.1, AnimationCurve::EaseOut, [&] { view->setTransform(Transform::scale(tiny)); }, record());
    advanceTo(0.29);
    EXPECT_TRUE(completions.empty());
    advanceTo(0.3);
    EXPECT_EQ(completions.size(), 1u);
}

// The second-run hint: a dot at once, grows from 0.2 s to 0.4 s, full size until 15.4 s, shrinks
// until 15.6 s, then hidden.
TEST_F(ViewAnimation, PopWithCloseDelayShowsGrowsStaysShrinksAndHides)
{
    view->setHidden(true);
    popImage(view, false, 15.0, 0.2);
    struct Step {
        double time;
        bool hidden;
        double scale;
    };
    // Steps must be in ascending time, since each one moves the same clock forward.
    for (auto const& step : std::vector<Step> { { 0.0, false, tiny }, { 0.2, false, tiny }, { 0.4, false, 1 },
             { 10, false, 1 }, { 15.4, false, 1 }, { 15.6, true, tiny }, { 20, true, tiny } }) {
        advanceTo(step.time);
        EXPECT_EQ(view->isHidden(), step.hidden) << step.time;
        EXPECT_NEAR(view->presentation().transform.scaleX, step.scale, 1e-12) << step.time;
    }
}

TEST_F(ViewAnimation, ShrinkingBetweenItsEdgesFollowsEaseOut)
{
    popImage(view, false, 15.0, 0.2);
    advanceTo(15.5);
    EXPECT_FALSE(view->isHidden());
    // 15.5 s is halfway through the shrink from 15.4 s to 15.6 s, hence progress at 0.5. The scale
    // then goes from 1 towards 0.01 by that fraction.
    auto const progress = CubicBezier::forCurve(AnimationCurve::EaseOut).progress(0.5);
    EXPECT_NEAR(view->presentation().transform.scaleX, 1 + (tiny - 1) * progress, 1e-12);
    advanceTo(15.599);
    EXPECT_FALSE(view->isHidden());
    advanceTo(15.6);
    EXPECT_TRUE(view->isHidden());
}

TEST_F(ViewAnimation, PopThatStaysKeepsTheViewUntilClosed)
{
    view->setHidden(true);
    // With dontHide set, the closing block is empty and completes at once, so a full minute later
    // the view is still there.
    popImage(view, true, 0, 0);
    advanceTo(60);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->presentation().transform, Transform::identity());
    closeView(view, 0);
    advanceTo(60.2);
    EXPECT_TRUE(view->isHidden());
    // Closing leaves the small scale in the model, so whatever shows the view again has to set its
    // scale, as popImage does.
    EXPECT_EQ(view->transform(), Transform::scale(tiny));
}

TEST_F(ViewAnimation, ClosingAHiddenViewShowsItAtOnceThenShrinksAndHides)
{
    view->setTransform(Transform::scale(0.5));
    view->setHidden(true);
    // The view appears at its present scale of 0.5, holds it for the 0.1 s delay, then shrinks
    // until 0.3 s.
    closeView(view, 0.1);
    EXPECT_FALSE(view->isHidden());
    EXPECT_DOUBLE_EQ(view->presentation().transform.scaleX, 0.5);
    advanceTo(0.1);
    EXPECT_DOUBLE_EQ(view->presentation().transform.scaleX, 0.5);
    advanceTo(0.299);
    EXPECT_FALSE(view->isHidden());
    advanceTo(0.3);
    EXPECT_TRUE(view->isHidden());
}

TEST_F(ViewAnimation, TogglingAPopOverTwiceQuicklyLeavesItClosed)
{
    auto backdrop = std::make_shared<View>();
    backdrop->setHidden(true);
    view->setHidden(true);
    toggle(backdrop, view);
    EXPECT_FALSE(backdrop->isHidden());
    EXPECT_FALSE(view->isHidden());
    advanceTo(0.05); // still within the panel's 0.1 s appearance delay
    // The close replaces the waiting spring, whose completion then starts popImage's second step.
    // That step changes nothing because dontHide is set, so it does not disturb the close, which
    // runs from 0.05 s to 0.25 s.
    toggle(backdrop, view);
    EXPECT_TRUE(backdrop->isHidden()) << "the backdrop goes at once";
    EXPECT_FALSE(view->isHidden()) << "the panel shrinks first";
    advanceTo(0.25);
    EXPECT_TRUE(view->isHidden());
    advanceTo(5);
    EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(backdrop->isHidden());
}

TEST_F(ViewAnimation, OpenedPopOverPanelSpringsInAfterATenthOfASecond)
{
    auto backdrop = std::make_shared<View>();
    backdrop->setHidden(true);
    view->setHidden(true);
    toggle(backdrop, view);
    EXPECT_DOUBLE_EQ(view->presentationAt(0.1).transform.scaleX, tiny);
    // The spring runs from 0.1 s to 0.3 s, so this is its midpoint.
    EXPECT_GT(view->presentationAt(0.2).transform.scaleX, 0.5);
    advanceTo(10);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->presentation().transform, Transform::identity());
}

TEST_F(ViewAnimation, NonUniformScaleAndFrameAnimateComponentwise)
{
    View::animate(1, 0, AnimationCurve::Linear, [&] {
        view->setTransform(Transform::scale(3, -1));
        view->setFrame(Rect { 100, 50, 200, 0 });
        view->setBackgroundColor(Color::white());
    });
    auto const halfway = view->presentationAt(0.5);
    // Each axis is interpolated by itself: x from 1 to 3 gives 2, y from 1 to -1 gives 0.
    EXPECT_EQ(halfway.transform, Transform::scale(2, 0));
    EXPECT_EQ(halfway.frame, (Rect { 50, 25, 150, 50 }));
    ASSERT_TRUE(halfway.backgroundColor);
    // The view had no background, so the colour starts from all zeros, alpha included, and halfway
    // to white each component is 0.5.
    EXPECT_EQ(*halfway.backgroundColor, (Color { 0.5, 0.5, 0.5, 0.5 }));
}

}
}
