// The custom storm (kind 5): hands the rain over from one bed to another over a rise time that
// the approach chooses, starts a thunder schedule at the chosen level and lays a mood pad under
// it. With a cycle other than "Infinte" the phase repeats every cycle length; each phase also
// runs its follow-up step once, after its delay. stopAll ends all of it.

#include "app/AppDelegate.h"
#include "platform/random/Random.h"
#include "platform/runloop/RunLoop.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using platform::AudioPlayer;

namespace {
constexpr double outgoingFadeSeconds = 4.0;
constexpr float incomingVolume = 0.9f;
constexpr double followUpFadeOutSeconds = 5.0;
constexpr double followUpFadeInSeconds = 2.0;
constexpr double followUpExtraDelay = 10.0;
}

void AppDelegate::playCustomAudio()
{
    int const approach = static_cast<int>(m_store.integerForKey(settings::keys::stormApproach));
    int const cycle = static_cast<int>(m_store.integerForKey(settings::keys::stormDuration));
    int const thunder = static_cast<int>(m_store.integerForKey(settings::keys::thunderInensity));
    int const mood = static_cast<int>(m_store.integerForKey(settings::keys::presetMoodslider));

    int riseTime = 0;
    switch (approach) {
    case 0:
        riseTime = 45;
        break;
    case 1:
        riseTime = 20;
        break;
    case 2:
        riseTime = 5;
        break;
    case 3:
        riseTime = 5 + m_random.rand() % 55;
        break;
    default:
        break;
    }

    // The draw for a random cycle comes after the draw for a random rise time.
    int cycleLength = cycle;
    switch (cycle) {
    case 0:
        cycleLength = 1800;
        break;
    case 1:
        cycleLength = 300;
        break;
    case 2:
        cycleLength = 600;
        break;
    case 3:
        cycleLength = 1800 + m_random.rand() % 1400;
        break;
    default:
        break;
    }

    int const thunderLevel = thunder == 0 ? 1 : thunder;

    addElementsToStorm(mood + 4);

    if (approach < 0 || approach > 4)
        return; // the mood pad, if any, plays alone

    // The phase is a repeating timer fired once by hand now. "Infinte" (0) runs it once and the
    // storm plays on; any other cycle repeats it every cycle length.
    m_customStormTimer = platform::Timer::create(cycleLength, true,
        [=, this](platform::Timer&) { runCustomStormPhase(approach, riseTime, cycleLength, thunderLevel); });
    if (cycle != 0 && cycleLength > 0)
        m_loop.add(m_customStormTimer);
    m_customStormTimer->fire();
}

void AppDelegate::runCustomStormPhase(int approach, int riseTime, int cycleLength, int thunderLevel)
{
    AudioPlayer* outgoing = nullptr;
    AudioPlayer* incoming = nullptr;
    switch (approach) {
    case 0:
        outgoing = &m_rainPlayer4;
        incoming = &m_rainPlayer1;
        break;
    case 1:
        outgoing = &m_rainPlayer1;
        incoming = &m_rainPlayer5;
        break;
    case 2:
        outgoing = &m_rainPlayer1;
        incoming = &m_rainPlayer1;
        break;
    case 3:
        outgoing = &m_rainPlayer3;
        incoming = &m_rainPlayer2;
        break;
    case 4:
        outgoing = &m_rainPlayer1;
        incoming = &m_rainPlayer2;
        break;
    default:
        return;
    }

    // A repetition replaces the running thunder schedule (the first phase follows stopAll).
    if (m_thunderTimer && m_thunderTimer->isValid())
        m_thunderTimer->invalidate();

    // The outgoing bed goes silent but keeps playing.
    if (outgoing->isPlaying())
        rampPlayerVolume(*outgoing, 0.0f, outgoingFadeSeconds);

    // An incoming bed that is still fading out (the storm before was stopped a moment ago) is
    // faded back in from where it is, and its delayed stop is called off.
    bool const wasFadingOut = m_fades.cancelPendingStops(*incoming);
    if (!wasFadingOut)
        setPlayerVolume(*incoming, 0.0f);
    incoming->play();
    rampPlayerVolume(*incoming, incomingVolume, riseTime);

    addThunder(thunderLevel);

    // The follow-up step runs once, after its delay; approach 3's delay is the cycle length.
    double const delay = (approach == 3 ? cycleLength : riseTime) + followUpExtraDelay;
    std::erase_if(m_followUpSteps, [](auto const& timer) { return !timer->isValid(); });
    m_followUpSteps.push_back(
        m_loop.scheduleTimer(delay, false, [this, approach](platform::Timer&) { runFollowUpStep(approach); }));
}

void AppDelegate::runFollowUpStep(int approach)
{
    AudioPlayer* receding = nullptr;
    AudioPlayer* rising = nullptr;
    switch (approach) {
    case 0:
        receding = &m_rainPlayer1;
        rising = &m_rainPlayer4;
        break;
    case 1:
        receding = &m_rainPlayer5;
        rising = &m_rainPlayer1;
        break;
    case 2:
        receding = &m_rainPlayer1;
        rising = &m_rainPlayer4;
        break;
    case 3:
        receding = &m_rainPlayer2;
        rising = &m_rainPlayer3;
        break;
    case 4:
        receding = &m_rainPlayer2;
        rising = &m_rainPlayer1;
        break;
    default:
        return;
    }
    rampPlayerVolume(*receding, 0.0f, followUpFadeOutSeconds);
    startFromSilence(*rising);
    rampPlayerVolume(*rising, incomingVolume, followUpFadeInSeconds);
    if (approach == 3)
        randomStormAddin(1);
}

void AppDelegate::cancelFollowUpSteps()
{
    for (auto& timer : m_followUpSteps)
        timer->invalidate();
    m_followUpSteps.clear();
}

}
