// Everything on the main screen that comes and goes enters with the same springy pop and
// leaves with the same quick shrink.

#include "screens/main/PopoverAnimations.h"

#include "platform/ui/View.h"

namespace nimbrel {

using ui::AnimationCurve;
using ui::Transform;
using ui::View;

namespace {
constexpr double popSeconds = 0.2;
constexpr double popDamping = 0.5;
constexpr double popVelocity = 1.5;
constexpr double shrinkSeconds = 0.2;
constexpr double shrunkScale = 0.01;
constexpr double panelAppearDelay = 0.1;

// Shrinks the view away after the delay and hides it; with dontHide, changes nothing.
void shrinkAway(std::shared_ptr<View> const& view, bool dontHide, double delay)
{
    View::animate(
        shrinkSeconds, delay, AnimationCurve::EaseOut,
        [view, dontHide] {
            if (!dontHide)
                view->setTransform(Transform::scale(shrunkScale));
        },
        [view, dontHide](bool) {
            if (!dontHide)
                view->setHidden(true);
        });
}
}

void popImage(std::shared_ptr<View> view, bool dontHide, double closeDelay, double animationDelay)
{
    view->setTransform(Transform::scale(shrunkScale));
    view->setHidden(false);
    View::animateWithSpring(
        popSeconds, animationDelay, popDamping, popVelocity, AnimationCurve::EaseOut,
        [view] { view->setTransform(Transform::identity()); },
        [view, dontHide, closeDelay](bool) { shrinkAway(view, dontHide, closeDelay); });
}

void closeView(std::shared_ptr<View> view, bool dontHide, double closeDelay)
{
    view->setHidden(false);
    shrinkAway(view, dontHide, closeDelay);
}

void togglePopover(std::shared_ptr<View> const& backdrop, std::shared_ptr<View> const& panel)
{
    if (backdrop->isHidden()) {
        backdrop->setHidden(false);
        popImage(panel, true, 0, panelAppearDelay);
        return;
    }
    closeView(panel, false, 0);
    backdrop->setHidden(true);
}

}
