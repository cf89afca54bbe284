/*
 * Starts the rain bed and thunder for a storm kind, and supplies the mood pads, thunder and
 * heavy-rain swell that can be laid over a storm. Players are taken from the bank by slot, volume
 * changes go through the fades object, and claps are left to the thunder scheduler. Nothing here
 * stops what was already playing, so the caller ends the old storm first.
 */
#include "engine/PresetStorms.h"

#include "engine/Fades.h"
#include "engine/SoundBank.h"
#include "engine/ThunderScheduler.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel {

using enum PlayerSlot;

namespace {
constexpr double moodPadFadeSeconds = 4.0;
// Not waited for, since the timer that carries it is fired by hand.
constexpr double addinInterval = 300.0;
constexpr float addinVolume = 0.6f;
constexpr double addinFadeSeconds = 10.0;
// Counted from the start of the swell: after the 10 s rise the bed holds its volume for about 240
// s, then takes 30 s to sink.
constexpr double addinRecedeDelay = 250.0;
constexpr float addinRecedeVolume = 0.2f;
constexpr double addinRecedeSeconds = 30.0;
}

PresetStorms::PresetStorms(
    platform::RunLoop& loop, platform::Random& random, SoundBank& bank, Fades& fades, ThunderScheduler& thunder)
    : m_loop(loop)
    , m_random(random)
    , m_bank(bank)
    , m_fades(fades)
    , m_thunder(thunder)
{
}

void PresetStorms::start(int kind)
{
    switch (kind) {
    case 1:
        m_fades.startPlayer(m_bank[rainPlayer1]);
        addElementsToStorm(static_cast<int>(StormElement::SummerThunder));
        break;
    case 2:
        m_fades.startPlayer(m_bank[rainPlayer2]);
        m_fades.startPlayer(m_bank[elementPlayer1]);
        addElementsToStorm(static_cast<int>(StormElement::SpringThunder));
        break;
    case 3:
        m_fades.startPlayer(m_bank[rainPlayer3]);
        addElementsToStorm(static_cast<int>(StormElement::HeavyThunder));
        break;
    case 4:
        // This kind asks for no thunder, so its bed plays alone.
        m_fades.startPlayer(m_bank[rainPlayer6]);
        platform::logDebug("rolling storm");
        break;
    default:
        break;
    }
}

void PresetStorms::addElementsToStorm(int code)
{
    auto startMoodPad = [this](platform::AudioPlayer& pad, float target) {
        // A pad already playing drops to silence and fades in again, keeping its place.
        m_fades.cancelPendingStops(pad);
        // Silence comes before play(), so that a stopped pad is not heard at its old volume before
        // the ramp lifts it.
        m_fades.setVolume(pad, 0.0f);
        pad.setNumberOfLoops(-1);
        pad.play();
        m_fades.ramp(pad, target, moodPadFadeSeconds);
    };
    // Any int may be cast here, as the enum's underlying type is int. Mood 2 arrives as 6 and
    // starts the sleep pad; mood 1 arrives as 5, matches no case and adds nothing.
    switch (static_cast<StormElement>(code)) {
    case StormElement::SummerThunder:
    case StormElement::SpringThunder:
    case StormElement::HeavyThunder:
        m_thunder.startWindowForStorm(code);
        break;
    case StormElement::SleepPad:
        startMoodPad(m_bank[sleepPlayer], 0.6f);
        break;
    case StormElement::RelaxPad:
        startMoodPad(m_bank[relaxPlayer], 0.6f);
        break;
    case StormElement::StudyPad:
        startMoodPad(m_bank[studyPlayer], 0.8f);
        break;
    default:
        break;
    }
}

// These codes are not StormElement values: 1 means 5 claps here, while element code 1 is Summer's
// thunder.
void PresetStorms::addThunder(int code)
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
        // For a non-negative draw the remainder is 0 to 48, so the size is 1 to 49 and the window
        // is not empty.
        size = 1 + m_random.rand() % 49;
        break;
    case 4:
        // Our addition: the custom storm's "Heavy" thunder has the Heavy preset's density.
        size = 50;
        break;
    default:
        return;
    }
    m_thunder.thunderTimerAction(m_thunder.randomSetOfSize(size, 0, ThunderScheduler::windowTicks));
}

void PresetStorms::randomStormAddin(int flag)
{
    if (flag != 1)
        return;
    // A timer fired by hand and added to no run loop: its action runs once, here.
    m_randomStormPart = platform::Timer::create(addinInterval, false, [this](platform::Timer&) {
        auto& heavy = m_bank[rainPlayer3];
        m_fades.startFromSilence(heavy);
        m_fades.ramp(heavy, addinVolume, addinFadeSeconds);
        // The swell recedes once, to a murmur under the rest of the storm.
        m_randomStormRecede = m_loop.scheduleTimer(addinRecedeDelay, false,
            [this](platform::Timer&) { m_fades.ramp(m_bank[rainPlayer3], addinRecedeVolume, addinRecedeSeconds); });
    });
    m_randomStormPart->fire();
}

}
