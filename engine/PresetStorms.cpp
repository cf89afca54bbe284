// Preset storms: a rain bed with, by kind, birdsong and a thunder schedule, started together
// when a storm kind is picked; and the building blocks the custom storm reuses (thunder of an
// intensity, mood pads, the heavy-rain add-in).

#include "app/AppDelegate.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/runloop/RunLoop.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace {
constexpr int thunderWindowTicks = 300;
constexpr double moodPadFadeSeconds = 4.0;
constexpr double addinInterval = 300.0;
constexpr float addinVolume = 0.6f;
constexpr double addinFadeSeconds = 10.0;
constexpr double addinRecedeDelay = 250.0;
constexpr float addinRecedeVolume = 0.2f;
constexpr double addinRecedeSeconds = 30.0;
}

void AppDelegate::playPresetStorm(int kind, int /*stormDuration*/)
{
    float const rainVolume = static_cast<float>(m_store.floatForKey(settings::keys::rainVolume));
    platform::logf("int vol = %f", static_cast<double>(rainVolume == 0.0f ? 0.9f : rainVolume / 100.0f));

    for (auto* player : { &m_rainPlayer1, &m_rainPlayer2, &m_rainPlayer3, &m_rainPlayer4, &m_rainPlayer5,
             &m_rainPlayer6, &m_elementPlayer1, &m_elementPlayer2, &m_elementPlayer3 })
        player->setNumberOfLoops(-1);

    if (m_thunderTimer && m_thunderTimer->isValid())
        m_thunderTimer->invalidate();

    switch (kind) {
    case 1:
        stopAll();
        startPlayer(m_rainPlayer1);
        addElementsToStorm(1);
        break;
    case 2:
        stopAll();
        startPlayer(m_rainPlayer2);
        startPlayer(m_elementPlayer1);
        addElementsToStorm(2);
        break;
    case 3:
        stopAll();
        startPlayer(m_rainPlayer3);
        addElementsToStorm(3);
        break;
    case 4:
        stopAll();
        startPlayer(m_rainPlayer6);
        platform::log("rolling storm");
        break;
    case 5:
        stopAll();
        playCustomAudio();
        break;
    default:
        // Any other kind ends the thunder schedule (above) and leaves every player as it is.
        break;
    }
}

void AppDelegate::addElementsToStorm(int code)
{
    auto startMoodPad = [this](platform::AudioPlayer& pad, float target) {
        // A pad already playing drops to silence and fades in again, keeping its place.
        m_fades.cancelPendingStops(pad);
        setPlayerVolume(pad, 0.0f);
        pad.setNumberOfLoops(-1);
        pad.play();
        rampPlayerVolume(pad, target, moodPadFadeSeconds);
    };
    switch (code) {
    case 1:
        thunderTimerAction(randomSetOfSize(20, 0, thunderWindowTicks), 0, 0);
        break;
    case 2:
        thunderTimerAction(randomSetOfSize(5, 0, thunderWindowTicks), 0, 0);
        break;
    case 3:
        thunderTimerAction(randomSetOfSize(50, 0, thunderWindowTicks), 0, 0);
        break;
    case 6:
        startMoodPad(m_sleepPlayer, 0.6f);
        break;
    case 7:
        startMoodPad(m_relaxPlayer, 0.6f);
        break;
    case 8:
        startMoodPad(m_studyPlayer, 0.8f);
        break;
    default:
        break;
    }
}

void AppDelegate::addThunder(int code)
{
    int size = 0;
    switch (code) {
    case 0:
    case 1:
        size = 5;
        break;
    case 2:
        size = 20;
        break;
    case 3:
        size = 1 + m_random.rand() % 49;
        break;
    case 4:
        // Our addition: the custom storm's "Heavy" thunder has the Heavy preset's density.
        size = 50;
        break;
    default:
        return;
    }
    thunderTimerAction(randomSetOfSize(size, 0, thunderWindowTicks), 0, 0);
}

void AppDelegate::randomStormAddin(int flag)
{
    if (flag != 1)
        return;
    // A timer fired by hand and added to no run loop: its action runs once, here.
    m_randomStormPart = platform::Timer::create(addinInterval, false, [this](platform::Timer&) {
        startFromSilence(m_rainPlayer3);
        rampPlayerVolume(m_rainPlayer3, addinVolume, addinFadeSeconds);
        // The swell recedes once, to a murmur under the rest of the storm.
        if (m_randomStormRecede)
            m_randomStormRecede->invalidate();
        m_randomStormRecede = m_loop.scheduleTimer(addinRecedeDelay, false,
            [this](platform::Timer&) { rampPlayerVolume(m_rainPlayer3, addinRecedeVolume, addinRecedeSeconds); });
    });
    m_randomStormPart->fire();
}

}
