/*
 * Turns storm picks, stops and the sleep countdown into ordered calls on the sound parts. A preset
 * pick runs stopStorm, prepares the master fade, starts the part that plays the kind, and tells
 * the playback observers last. A plain stop, a quick stop and a due sleep timer all pass through
 * stopAll, which shares stopStorm but reports false. stopStorm chooses how to stop from the stored
 * storm kind, so that setting must still name the old storm when a new one is requested.
 */
#include "engine/StormEngine.h"

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using enum PlayerSlot;
namespace keys = settings::keys;

StormEngine::StormEngine(Environment environment)
    : m_loop(environment.loop)
    , m_store(environment.store)
    , m_bank(std::move(environment.makePlayer), std::move(environment.resourcePath))
    , m_fades(environment.loop, environment.store)
    , m_masterFade(environment.loop, environment.store, std::move(environment.masterVolume))
    , m_thunder(environment.loop, environment.store, environment.random, m_bank)
    , m_presets(environment.loop, environment.random, m_bank, m_fades, m_thunder)
    , m_custom(environment.loop, environment.store, environment.random, m_bank, m_fades, m_thunder, m_presets)
    , m_sleepTimer(
          environment.loop, environment.store, std::move(environment.wallClock), [this] { sleepTimerFellDue(); },
          [this](std::optional<double> secondsLeft) {
              // An empty value means the countdown was called off. m_masterFade is declared before
              // m_sleepTimer, so it already exists whenever this runs.
              if (secondsLeft)
                  m_masterFade.countdownArmed(*secondsLeft);
              else
                  m_masterFade.countdownCancelled();
          })
    , m_rainVolume(environment.store, m_bank, m_fades)
{
}

void StormEngine::loadSoundBank()
{
    m_bank.load();
    // Zero counts as not set. The scale is percent: 90 becomes a factor of 0.9.
    if (settings::read(m_store, keys::rainVolume) == 0.0f) {
        settings::write(m_store, keys::rainVolume, 90.0f);
        m_store.synchronize();
    }
}

void StormEngine::playPresetStorm(int kind)
{
    float const rainVolume = settings::read(m_store, keys::rainVolume);
    platform::logDebugf("int vol = %f", static_cast<double>(rainVolume == 0.0f ? 0.9f : rainVolume / 100.0f));

    for (auto const& recording : recordings::all)
        if (recording.slot && (recording.role == RecordingRole::RainBed || recording.role == RecordingRole::Element))
            m_bank[*recording.slot].setNumberOfLoops(-1);

    m_thunder.cancel();
    // Any other kind ends the thunder schedule (above) and leaves every player as it is.
    if (kind < 1 || kind > 5)
        return;
    // Must come before the new storm starts: it cancels every part, the one about to play
    // included.
    stopStorm();
    m_masterFade.stormStarted();
    m_thunder.noteStormStarted(kind);
    // Kind 5 goes straight to the part, since this class's own playCustomAudio would notify the
    // observers a second time.
    if (kind == 5)
        m_custom.playCustomAudio();
    else
        m_presets.start(kind);
    m_playbackObservers.notify(true);
}

void StormEngine::playCustomAudio()
{
    m_masterFade.stormStarted();
    m_custom.playCustomAudio();
    m_playbackObservers.notify(true);
}

void StormEngine::stopAll()
{
    m_masterFade.stormStopped();
    stopStorm();
    m_playbackObservers.notify(false);
}

void StormEngine::stopAllQuickly(double seconds)
{
    m_masterFade.silence(seconds);
    stopAll();
}

void StormEngine::sleepFadeChanged()
{
    // The fade needs the time left, not the full length: a timer due at 1000 with the clock at 940
    // gives 60 seconds. Without a valid countdown nothing changes.
    auto const& countdown = m_sleepTimer.stopAudioTimer();
    if (countdown && countdown->isValid())
        m_masterFade.countdownArmed(countdown->fireDate() - m_loop.clock().now());
}

void StormEngine::sleepTimerFellDue()
{
    // Playback observers hear false at once through stopAll, while the sleep-end observers wait
    // for stopDelaySeconds, also after a custom storm, which has no fade-out.
    m_masterFade.countdownEnded();
    stopAll();
    // The storm's ordinary fade-out ends in its delayed stop.
    m_sleepEndTimer = m_loop.scheduleTimer(
        Fades::stopDelaySeconds, false, [this](platform::Timer&) { m_sleepEndObservers.notify(); },
        platform::RunLoopMode::Common);
}

void StormEngine::stopStorm()
{
    // The thunder player is in neither list below, so a clap already sounding is not cut off here.
    m_thunder.cancel();
    m_custom.cancel();
    m_presets.cancel();

    // The stored kind is still the one being stopped: the screen stores a new kind only after
    // asking for it to be played.
    if (settings::read(m_store, keys::currentStorm) == 5) {
        // The custom storm stops at once, mood pads included, volumes untouched.
        for (auto slot : { rainPlayer1, rainPlayer2, rainPlayer3, rainPlayer4, rainPlayer5, rainPlayer6, elementPlayer1,
                 elementPlayer2, studyPlayer, sleepPlayer, relaxPlayer })
            m_bank[slot].stop();
        return;
    }
    for (auto slot : { rainPlayer1, rainPlayer2, rainPlayer3, rainPlayer4, rainPlayer5, rainPlayer6, elementPlayer1,
             elementPlayer2 })
        m_fades.stopPlaying(m_bank[slot]);
}

bool StormEngine::isStuffPlaying() const
{
    // All five are asked, in this order.
    bool const a = m_bank[rainPlayer1].isPlaying();
    bool const b = m_bank[rainPlayer2].isPlaying();
    bool const c = m_bank[elementPlayer2].isPlaying();
    bool const d = m_bank[rainPlayer3].isPlaying();
    bool const e = m_bank[rainPlayer5].isPlaying();
    return a || b || c || d || e;
}

}
