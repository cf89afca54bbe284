#include "platform/web/OutboundBudget.h"

#include <algorithm>

namespace nimbrel::web {

void OutboundBudget::join(Member& member)
{
    m_members.push_back(&member);
}

void OutboundBudget::leave(Member& member)
{
    std::erase(m_members, &member);
}

void OutboundBudget::queued(std::size_t bytes)
{
    m_total += bytes;
    while (m_total > m_limit && !m_members.empty()) {
        auto const slowest = std::max_element(m_members.begin(), m_members.end(),
            [](Member const* a, Member const* b) { return a->queuedBytes() < b->queuedBytes(); });
        Member* const member = *slowest;
        // Out of the running first: a member that cannot give anything back must not be picked
        // for ever.
        m_members.erase(slowest);
        member->letGo();
    }
}

void OutboundBudget::release(std::size_t bytes)
{
    m_total -= std::min(m_total, bytes);
}

}
