/*
 * Carries out volume changes on players and keeps a ledger entry for each player it has touched.
 * stopPlaying ramps down and schedules a delayed stop, which startPlayer and startFromSilence can
 * call off through the ledger. setVolume and ramp both record whether the latest target was
 * silence. The stop timers capture this object, so they have to be invalidated before it goes
 * away.
 */
#include "engine/Fades.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using platform::AudioPlayer;
using platform::Timer;

namespace {
constexpr double startFadeSeconds = 3.0;
constexpr float startTargetWhenRainVolumeIsZero = 0.9f;
constexpr double stopFadeSeconds = 3.0;
constexpr float volumeAfterDelayedStop = 0.8f;
}

Fades::Fades(platform::RunLoop& loop, platform::SettingsStore& store)
    : m_loop(loop)
    , m_store(store)
{
}

float Fades::startTargetVolume() const
{
    // The setting is a percentage: 50 gives 0.5. A setting of 0 gives 0.9 instead, so a started
    // player is heard.
    float const target = settings::read(m_store, settings::keys::rainVolume) / 100.0f;
    return target == 0.0f ? startTargetWhenRainVolumeIsZero : target;
}

void Fades::setVolume(AudioPlayer& player, float volume)
{
    player.setVolume(volume);
    noteRequestedVolume(player, volume);
}

void Fades::ramp(AudioPlayer& player, float volume, double seconds)
{
    player.setVolume(volume, seconds);
    noteRequestedVolume(player, volume);
}

void Fades::startFromSilence(AudioPlayer& player)
{
    // A stop left pending would end the new playback up to 3.5 s later.
    cancelPendingStops(player);
    setVolume(player, 0.0f);
    player.play();
}

void Fades::startPlayer(AudioPlayer player)
{
    float const target = startTargetVolume();
    if (player.isPlaying()) {
        // A player still fading out is started again by fading it back in from where it is,
        // and its pending delayed stop is called off: the user asked for sound. Any other
        // playing player is left as it is, ramp included.
        if (!cancelPendingStops(player))
            return;
        platform::logDebug("in this loop");
        ramp(player, target, startFadeSeconds);
        return;
    }
    platform::logDebug("in this loop");
    startFromSilence(player);
    ramp(player, target, startFadeSeconds);
}

void Fades::stopPlaying(AudioPlayer player)
{
    if (!player.isPlaying())
        return;
    // The ramp takes 3 s and the stop comes at 3.5 s, so the player is already silent when it is
    // stopped.
    ramp(player, 0.0f, stopFadeSeconds);
    // Held by the run loop and by this ledger, so that a restart can call it off.
    auto stop = m_loop.scheduleTimer(stopDelaySeconds, false, [this, player](Timer& timer) mutable {
        forgetPendingStop(player, timer);
        player.stop();
        // Besides leaving the stopped player at 0.8, this clears the silence mark that the ramp to
        // 0 had set.
        setVolume(player, volumeAfterDelayedStop);
    });
    addPendingStop(player, std::move(stop));
}

Fades::Entry* Fades::find(AudioPlayer const& player)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](Entry const& e) { return e.player == player; });
    return it == m_entries.end() ? nullptr : &*it;
}

Fades::Entry const* Fades::find(AudioPlayer const& player) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](Entry const& e) { return e.player == player; });
    return it == m_entries.end() ? nullptr : &*it;
}

// Finds the player's entry or adds one. The reference holds until the next entry is added, as
// growing the vector may move the entries.
Fades::Entry& Fades::entry(AudioPlayer const& player)
{
    if (auto* existing = find(player))
        return *existing;
    m_entries.push_back(Entry { player, {}, false });
    return m_entries.back();
}

void Fades::addPendingStop(AudioPlayer const& player, std::shared_ptr<Timer> stop)
{
    if (player.isEmpty() || !stop)
        return;
    entry(player).pendingStops.push_back(std::move(stop));
}

void Fades::forgetPendingStop(AudioPlayer const& player, Timer const& stop)
{
    // Matches the timer by address, so other stops pending for the same player stay in the ledger.
    if (auto* e = find(player))
        std::erase_if(e->pendingStops, [&](auto const& timer) { return timer.get() == &stop; });
}

bool Fades::cancelPendingStops(AudioPlayer const& player)
{
    auto* e = find(player);
    if (!e)
        return false;
    bool hadOne = false;
    // There can be several stops, since a second stopPlaying during the fade adds another.
    // Validity is read before invalidate, which would otherwise make the result false.
    for (auto& timer : e->pendingStops) {
        hadOne = hadOne || timer->isValid();
        timer->invalidate();
    }
    e->pendingStops.clear();
    return hadOne;
}

bool Fades::isFadingOut(AudioPlayer const& player) const
{
    auto const* e = find(player);
    return e && std::any_of(e->pendingStops.begin(), e->pendingStops.end(), [](auto const& t) { return t->isValid(); });
}

void Fades::noteRequestedVolume(AudioPlayer const& player, float target)
{
    if (player.isEmpty())
        return;
    // The target counts, not the present volume: a player still ramping down to 0 is already
    // marked silenced.
    entry(player).silencedByStorm = target <= 0.0f;
}

bool Fades::isSilencedByStorm(AudioPlayer const& player) const
{
    auto const* e = find(player);
    return e && e->silencedByStorm;
}

void Fades::cancelAll()
{
    // The entries themselves stay, and with them each player's silence mark.
    for (auto& e : m_entries) {
        for (auto& timer : e.pendingStops)
            timer->invalidate();
        e.pendingStops.clear();
    }
}

}
