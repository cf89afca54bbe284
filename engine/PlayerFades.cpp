/*
 * Keeps one entry per player, made on the first note about it, with its scheduled stops and
 * whether the last requested volume was silence. A fade-out adds its stop timer here; that timer
 * forgets itself when it fires, unless a restart cancels it first. A player with no entry answers
 * false to each question.
 */
#include "engine/PlayerFades.h"

#include <algorithm>

namespace nimbrel {

using platform::AudioPlayer;
using platform::Timer;

PlayerFades::Entry* PlayerFades::find(AudioPlayer const& player)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](Entry const& e) { return e.player == player; });
    return it == m_entries.end() ? nullptr : &*it;
}

PlayerFades::Entry const* PlayerFades::find(AudioPlayer const& player) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](Entry const& e) { return e.player == player; });
    return it == m_entries.end() ? nullptr : &*it;
}

// The reference points into the vector, so a later call that adds an entry can leave it dangling;
// use it at once.
PlayerFades::Entry& PlayerFades::entry(AudioPlayer const& player)
{
    if (auto* existing = find(player))
        return *existing;
    m_entries.push_back(Entry { player, {}, false });
    return m_entries.back();
}

void PlayerFades::addPendingStop(AudioPlayer const& player, std::shared_ptr<Timer> stop)
{
    if (player.isEmpty() || !stop)
        return;
    entry(player).pendingStops.push_back(std::move(stop));
}

void PlayerFades::forgetPendingStop(AudioPlayer const& player, Timer const& stop)
{
    // Matched by address, so other stops pending for the same player stay in the list.
    if (auto* e = find(player))
        std::erase_if(e->pendingStops, [&](auto const& timer) { return timer.get() == &stop; });
}

bool PlayerFades::cancelPendingStops(AudioPlayer const& player)
{
    auto* e = find(player);
    if (!e)
        return false;
    bool hadOne = false;
    for (auto& timer : e->pendingStops) {
        // Validity is read before invalidating, which would make it false. A list of spent timers
        // alone gives false.
        hadOne = hadOne || timer->isValid();
        timer->invalidate();
    }
    e->pendingStops.clear();
    return hadOne;
}

bool PlayerFades::isFadingOut(AudioPlayer const& player) const
{
    auto const* e = find(player);
    return e && std::any_of(e->pendingStops.begin(), e->pendingStops.end(), [](auto const& t) { return t->isValid(); });
}

void PlayerFades::noteRequestedVolume(AudioPlayer const& player, float target)
{
    if (player.isEmpty())
        return;
    // A ramp to 0.2 clears the mark that a ramp to 0 had set.
    entry(player).silencedByStorm = target <= 0.0f;
}

bool PlayerFades::isSilencedByStorm(AudioPlayer const& player) const
{
    auto const* e = find(player);
    return e && e->silencedByStorm;
}

void PlayerFades::cancelAll()
{
    for (auto& e : m_entries) {
        for (auto& timer : e.pendingStops)
            timer->invalidate();
        e.pendingStops.clear();
    }
}

}
