// Player control and fades: the standard fade-in and fade-out, stopping a whole storm, and the
// question the screen asks at load (is anything playing?).
//
// All fades are the player's own volume ramp: a new ramp replaces the running one from the
// volume the player has now. A stopped player keeps its place in its recording.

#include "app/AppDelegate.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using platform::AudioPlayer;

namespace {
constexpr double startFadeSeconds = 3.0;
constexpr float startTargetWhenRainVolumeIsZero = 0.9f;
constexpr double stopFadeSeconds = 3.0;
constexpr double stopDelaySeconds = 3.5;
constexpr float volumeAfterDelayedStop = 0.8f;
}

float AppDelegate::startTargetVolume() const
{
    float const target = static_cast<float>(m_store.floatForKey(settings::keys::rainVolume)) / 100.0f;
    return target == 0.0f ? startTargetWhenRainVolumeIsZero : target;
}

void AppDelegate::setPlayerVolume(AudioPlayer& player, float volume)
{
    player.setVolume(volume);
    m_fades.noteRequestedVolume(player, volume);
}

void AppDelegate::rampPlayerVolume(AudioPlayer& player, float volume, double seconds)
{
    player.setVolume(volume, seconds);
    m_fades.noteRequestedVolume(player, volume);
}

void AppDelegate::startFromSilence(AudioPlayer& player)
{
    m_fades.cancelPendingStops(player);
    setPlayerVolume(player, 0.0f);
    player.play();
}

void AppDelegate::startPlayer(AudioPlayer player)
{
    float const target = startTargetVolume();
    if (player.isPlaying()) {
        // A player still fading out is started again by fading it back in from where it is,
        // and its pending delayed stop is called off: the user asked for sound. Any other
        // playing player is left as it is, ramp included.
        if (!m_fades.cancelPendingStops(player))
            return;
        platform::log("in this loop");
        rampPlayerVolume(player, target, startFadeSeconds);
        return;
    }
    platform::log("in this loop");
    startFromSilence(player);
    rampPlayerVolume(player, target, startFadeSeconds);
}

void AppDelegate::stopPlaying(AudioPlayer player)
{
    if (!player.isPlaying())
        return;
    rampPlayerVolume(player, 0.0f, stopFadeSeconds);
    // Held by the run loop and by the fade ledger, so that a restart can call it off.
    auto stop = m_loop.scheduleTimer(stopDelaySeconds, false, [this, player](platform::Timer& timer) mutable {
        m_fades.forgetPendingStop(player, timer);
        player.stop();
        setPlayerVolume(player, volumeAfterDelayedStop);
    });
    m_fades.addPendingStop(player, std::move(stop));
}

void AppDelegate::stopAll()
{
    if (m_thunderTimer && m_thunderTimer->isValid())
        m_thunderTimer->invalidate();
    if (m_customStormTimer && m_customStormTimer->isValid())
        m_customStormTimer->invalidate();
    cancelFollowUpSteps();
    if (m_randomStormRecede)
        m_randomStormRecede->invalidate();

    // The stored kind is still the one being stopped: the screen stores a new kind only after
    // asking for it to be played.
    if (m_store.integerForKey(settings::keys::currentStorm) == 5) {
        // The custom storm stops at once, mood pads included, volumes untouched.
        for (auto* player : { &m_rainPlayer1, &m_rainPlayer2, &m_rainPlayer3, &m_rainPlayer4, &m_rainPlayer5,
                 &m_rainPlayer6, &m_elementPlayer1, &m_elementPlayer2, &m_studyPlayer, &m_sleepPlayer, &m_relaxPlayer })
            player->stop();
        return;
    }
    for (auto* player : { &m_rainPlayer1, &m_rainPlayer2, &m_rainPlayer3, &m_rainPlayer4, &m_rainPlayer5,
             &m_rainPlayer6, &m_elementPlayer1, &m_elementPlayer2 })
        stopPlaying(*player);
}

bool AppDelegate::isStuffPlaying() const
{
    // All five are asked, in this order.
    bool const a = m_rainPlayer1.isPlaying();
    bool const b = m_rainPlayer2.isPlaying();
    bool const c = m_elementPlayer2.isPlaying();
    bool const d = m_rainPlayer3.isPlaying();
    bool const e = m_rainPlayer5.isPlaying();
    return a || b || c || d || e;
}

}
