/*
 * Moves items by giving each view a Motion (start time, velocity, acceleration) instead of
 * stepping its frame. Items may be added before or after the behaviour joins an animator: attach
 * starts those already listed, and addItem starts later ones at once.
 */
#include "platform/ui/GravityBehavior.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace nimbrel::ui {

GravityBehavior::~GravityBehavior()
{
    detach();
}

Point GravityBehavior::acceleration() const
{
    return { m_direction.x * pointsPerSecondSquared, m_direction.y * pointsPerSecondSquared };
}

void GravityBehavior::startMotion(View& item) const
{
    double const now = uiNow();
    // The present velocity must be worked out before the old motion is cleared. An item that fell
    // from rest at 1000 points/s² for 0.5 s carries on at 500.
    Point velocity;
    if (auto const& motion = item.motion()) {
        // A clock reading before the start counts as no time elapsed.
        double const elapsed = std::max(0.0, now - motion->start);
        velocity = { motion->velocity.x + motion->acceleration.x * elapsed,
            motion->velocity.y + motion->acceleration.y * elapsed };
        item.setMotion(std::nullopt); // rests the frame at the present position first
    }
    item.setMotion(Motion { now, velocity, acceleration() });
}

void GravityBehavior::addItem(std::shared_ptr<View> item)
{
    if (!item || std::find(m_items.begin(), m_items.end(), item) != m_items.end())
        return;
    if (m_animator)
        startMotion(*item);
    m_items.push_back(std::move(item));
}

void GravityBehavior::removeItem(View const& item)
{
    auto it
        = std::find_if(m_items.begin(), m_items.end(), [&](auto const& candidate) { return candidate.get() == &item; });
    if (it == m_items.end())
        return;
    (*it)->setMotion(std::nullopt);
    m_items.erase(it);
}

void GravityBehavior::setGravityDirection(Point direction)
{
    m_direction = direction;
    if (!m_animator)
        return;
    for (auto const& item : m_items)
        startMotion(*item);
}

void GravityBehavior::attach(DynamicAnimator* animator)
{
    m_animator = animator;
    for (auto const& item : m_items)
        startMotion(*item);
}

void GravityBehavior::detach()
{
    // Without an animator this behaviour started no motion, so the items' motions are left alone.
    if (!m_animator)
        return;
    m_animator = nullptr;
    for (auto const& item : m_items)
        item->setMotion(std::nullopt);
}

}
