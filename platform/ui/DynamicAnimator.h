#pragma once

#include <memory>
#include <vector>

namespace nimbrel::ui {

class GravityBehavior;
class View;

// Runs behaviours (gravity) on items in the coordinate space of a reference view. Items move
// while their behaviour belongs to the animator; removing the behaviour, or destroying the
// animator, leaves them where they are at that moment.
class DynamicAnimator {
public:
    explicit DynamicAnimator(std::shared_ptr<View> referenceView);
    ~DynamicAnimator();
    DynamicAnimator(DynamicAnimator const&) = delete;
    DynamicAnimator& operator=(DynamicAnimator const&) = delete;

    std::shared_ptr<View> const& referenceView() const { return m_referenceView; }
    void addBehavior(std::shared_ptr<GravityBehavior> behavior);
    void removeBehavior(GravityBehavior const& behavior);
    std::vector<std::shared_ptr<GravityBehavior>> const& behaviors() const { return m_behaviors; }

private:
    std::shared_ptr<View> m_referenceView;
    std::vector<std::shared_ptr<GravityBehavior>> m_behaviors;
};

}
