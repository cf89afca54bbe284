#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace nimbrel::ui {

class DynamicAnimator;
class View;

// Constant acceleration for its items while it belongs to a dynamic animator: a direction of
// length 1.0 accelerates at 1000 points/s² (the default is straight down at 1.0). Positions are
// analytic in time: an item's frame is readable at any clock time, and the page draws the same
// parabola from the motion the view carries. No speed limit, no collisions.
class GravityBehavior {
public:
    static constexpr double pointsPerSecondSquared = 1000;

    GravityBehavior() = default;
    ~GravityBehavior();
    GravityBehavior(GravityBehavior const&) = delete;
    GravityBehavior& operator=(GravityBehavior const&) = delete;

    // The item starts falling from where it is, at rest (or with the speed it already has).
    void addItem(std::shared_ptr<View> item);
    // The item stops where it is now.
    void removeItem(View const& item);
    std::vector<std::shared_ptr<View>> const& items() const { return m_items; }

    Point gravityDirection() const { return m_direction; }
    // Items in flight go on from where they are with the speed they have.
    void setGravityDirection(Point direction);

private:
    friend class DynamicAnimator;
    void attach(DynamicAnimator* animator);
    void detach();
    void startMotion(View& item) const;
    Point acceleration() const;

    DynamicAnimator* m_animator { nullptr };
    Point m_direction { 0, 1 };
    std::vector<std::shared_ptr<View>> m_items;
};

}
