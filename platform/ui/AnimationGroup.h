#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runloop/Timer.h"
#include "platform/ui/AnimationCurve.h"
#include "platform/ui/ViewAnimation.h"

namespace nimbrel::ui {

class View;

// The animations made by one view-animation block and its completion. The completion runs once,
// on the run loop: at the end of the animations with finished = true, or as soon as every one of
// them was replaced or cancelled, with finished = false. A block that animated nothing completes
// at the next timer pass with finished = true. Completions run in every run-loop mode (an
// animation ends on screen whether or not a drag is being tracked).
//
// Ownership: the group's pending timer holds it (and so its completion, which often holds views);
// views refer to their animations' groups weakly, so no cycle outlives the run loop.
class AnimationGroup : public std::enable_shared_from_this<AnimationGroup> {
public:
    struct Parameters {
        double duration { 0 };
        double delay { 0 };
        AnimationCurve curve { AnimationCurve::EaseInOut };
        std::optional<SpringCurve> spring;
    };

    AnimationGroup(Parameters parameters, double startTime, std::function<void(bool)> completion);

    // The group whose block is running, if any (blocks nest; the innermost one counts).
    static AnimationGroup* current();
    // Runs `changes` with this group current, then starts the group's clock.
    void run(std::function<void()> const& changes);

    Parameters const& parameters() const { return m_parameters; }
    double begin() const { return m_startTime + m_parameters.delay; }

    // Called by views as their properties change inside the block.
    ViewAnimation makeAnimation(AnimatableProperty property, std::vector<double> from, std::vector<double> to);
    void memberAdded(std::weak_ptr<View> view, AnimatableProperty property, std::uint64_t serial);
    // A member was replaced or cancelled before its end.
    void memberCancelled(bool byOwnBlock);

private:
    void start();
    void finish();
    void complete(bool finished);

    struct Member {
        std::weak_ptr<View> view;
        AnimatableProperty property;
        std::uint64_t serial;
    };

    Parameters m_parameters;
    double m_startTime { 0 };
    std::function<void(bool)> m_completion;
    std::vector<Member> m_members;
    int m_pending { 0 };
    bool m_finished { true };
    bool m_started { false };
    bool m_done { false };
    std::weak_ptr<platform::Timer> m_endTimer; // the run loop owns it; its closure owns the group
};

}
