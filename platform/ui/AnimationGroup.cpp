/*
 * Runs a block of property changes as one animation and reports its end. While the block runs, the
 * group sits on a stack where current() finds it, and each animated property becomes a member;
 * start() then sets one timer for them all. Either that timer removes the members from their
 * views, or cancellations bring the pending count to zero first, and both ways end in complete().
 */
#include "platform/ui/AnimationGroup.h"

#include <algorithm>
#include <cassert>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ChangeGeneration.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {

namespace {
std::vector<AnimationGroup*> runningBlocks;
}

AnimationGroup::AnimationGroup(Parameters parameters, double startTime, std::function<void(bool)> completion)
    : m_parameters(std::move(parameters))
    , m_startTime(startTime)
    , m_completion(std::move(completion))
{
    // The spring's own duration is overwritten so that it settles just as the group's duration
    // ends: one given 0.3 in a group of 0.5 settles at 0.5.
    if (m_parameters.spring)
        m_parameters.spring->duration = m_parameters.duration;
}

AnimationGroup* AnimationGroup::current()
{
    return runningBlocks.empty() ? nullptr : runningBlocks.back();
}

void AnimationGroup::run(std::function<void()> const& changes)
{
    runningBlocks.push_back(this);
    if (changes)
        changes();
    runningBlocks.pop_back();
    // Started only after the block, when m_pending holds the full count; until then
    // memberCancelled() may reach zero without ending the group.
    start();
}

ViewAnimation AnimationGroup::makeAnimation(
    AnimatableProperty property, std::vector<double> from, std::vector<double> to)
{
    ViewAnimation animation;
    animation.property = property;
    animation.from = std::move(from);
    animation.to = std::move(to);
    animation.begin = begin();
    animation.duration = m_parameters.duration;
    animation.curve = m_parameters.curve;
    animation.spring = m_parameters.spring;
    animation.serial = nextAnimationSerial();
    animation.group = shared_from_this();
    return animation;
}

void AnimationGroup::memberAdded(std::weak_ptr<View> view, AnimatableProperty property, std::uint64_t serial)
{
    m_members.push_back(Member { std::move(view), property, serial });
    ++m_pending;
}

void AnimationGroup::memberCancelled(bool byOwnBlock)
{
    // A property set twice in one block replaces its own animation: that is not an interruption.
    if (!byOwnBlock)
        m_finished = false;
    --m_pending;
    if (m_started && m_pending == 0 && !m_done) {
        if (auto timer = m_endTimer.lock())
            timer->invalidate();
        m_endTimer.reset();
        auto self = shared_from_this();
        // A zero-delay timer keeps the completion from running in the middle of the caller's
        // property change.
        Application::shared().runLoop().scheduleTimer(
            0, false, [self](platform::Timer&) { self->complete(self->m_finished); }, platform::RunLoopMode::Common);
    }
}

void AnimationGroup::start()
{
    m_started = true;
    auto& loop = Application::shared().runLoop();
    auto self = shared_from_this();
    if (m_pending == 0) {
        loop.scheduleTimer(
            0, false, [self](platform::Timer&) { self->complete(self->m_finished); }, platform::RunLoopMode::Common);
        return;
    }
    // With start 10, delay 0.2, duration 0.5 and now 10.1 the wait is 0.6; a block that outlasted
    // its animations gives 0.
    double const wait = std::max(0.0, begin() + m_parameters.duration - loop.now());
    m_endTimer = loop.scheduleTimer(
        wait, false, [self](platform::Timer&) { self->finish(); }, platform::RunLoopMode::Common);
}

void AnimationGroup::finish()
{
    m_endTimer.reset();
    auto members = std::move(m_members);
    for (auto const& member : members) {
        if (auto view = member.view.lock())
            view->removeFinishedViewAnimation(member.property, member.serial);
    }
    complete(m_finished);
}

void AnimationGroup::complete(bool finished)
{
    if (m_done)
        return;
    // Set before the handler runs, so a call that leads back here returns at once.
    m_done = true;
    m_members.clear();
    if (auto completion = std::move(m_completion))
        completion(finished);
}

}
