/*
 * Shares ownership of its behaviours and switches them on and off: adding one attaches it, while
 * removing it or destroying the animator detaches it, which stops its items.
 */
#include "platform/ui/DynamicAnimator.h"

#include <algorithm>

#include "platform/ui/GravityBehavior.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {

DynamicAnimator::DynamicAnimator(std::shared_ptr<View> referenceView)
    : m_referenceView(std::move(referenceView))
{
}

DynamicAnimator::~DynamicAnimator()
{
    // A behaviour may outlive the animator through other owners, so its pointer back must be
    // cleared.
    for (auto const& behavior : m_behaviors)
        behavior->detach();
}

void DynamicAnimator::addBehavior(std::shared_ptr<GravityBehavior> behavior)
{
    // A behaviour has one animator at a time; this also keeps duplicates out of the list.
    if (!behavior || behavior->m_animator)
        return;
    behavior->attach(this);
    m_behaviors.push_back(std::move(behavior));
}

void DynamicAnimator::removeBehavior(GravityBehavior const& behavior)
{
    auto it = std::find_if(
        m_behaviors.begin(), m_behaviors.end(), [&](auto const& candidate) { return candidate.get() == &behavior; });
    if (it == m_behaviors.end())
        return;
    (*it)->detach();
    m_behaviors.erase(it);
}

}
