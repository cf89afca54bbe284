/*
 * Records each connection's peer and its idle and trusted marks, and picks which idle ones to
 * close. The two selection methods only return ids; entries stay until remove is called.
 */
#include "platform/web/ConnectionRoster.h"

namespace nimbrel::web {

ConnectionRoster::Id ConnectionRoster::add(std::string peer)
{
    Id const id = m_next++;
    m_entries.emplace(id, Entry { std::move(peer) });
    return id;
}

void ConnectionRoster::remove(Id id)
{
    m_entries.erase(id);
}

void ConnectionRoster::setIdle(Id id, bool idle)
{
    // An id that is no longer listed is ignored.
    if (auto it = m_entries.find(id); it != m_entries.end())
        it->second.idle = idle;
}

void ConnectionRoster::setTrusted(Id id)
{
    if (auto it = m_entries.find(id); it != m_entries.end())
        it->second.trusted = true;
}

std::vector<ConnectionRoster::Id> ConnectionRoster::beyondPeerCap(std::string const& peer) const
{
    std::vector<Id> idle;
    for (auto const& [id, entry] : m_entries) {
        if (entry.idle && entry.peer == peer)
            idle.push_back(id);
    }
    if (idle.size() <= m_idlePerPeer)
        return {};
    // Keeps the ids at the front: with five idle and a cap of three, the first two are returned.
    idle.resize(idle.size() - m_idlePerPeer);
    return idle;
}

std::vector<ConnectionRoster::Id> ConnectionRoster::toShed(std::size_t count) const
{
    std::vector<Id> shed;
    // Untrusted connections go first, trusted ones only if more are needed. Busy ones are never
    // chosen, so the result may be shorter than count.
    for (bool const trusted : { false, true }) {
        for (auto const& [id, entry] : m_entries) {
            if (shed.size() == count)
                return shed;
            if (entry.idle && entry.trusted == trusted)
                shed.push_back(id);
        }
    }
    return shed;
}

}
