#include "engine/CustomStorm.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/Fades.h"
#include "engine/PresetStorms.h"
#include "engine/SoundBank.h"
#include "engine/ThunderScheduler.h"
#include "platform/random/Random.h"
#include "platform/runloop/RunLoop.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using enum PlayerSlot;

namespace {
constexpr double outgoingFadeSeconds = 4.0;
constexpr float incomingVolume = 0.9f;
constexpr double followUpFadeOutSeconds = 5.0;
constexpr double followUpFadeInSeconds = 2.0;
constexpr double followUpExtraDelay = 10.0;
// A repeated cycle hands the rain over along an equal-power curve (the beds are unrelated
// sounds, so their powers add), drawn as this many straight volume ramps.
constexpr int handOverSegments = 8;
constexpr std::size_t rainBedCount = 6; // rainPlayer1 ... rainPlayer6

// "stormApproach" 0 Default, 1 Drizzle, 2 Heavy, 3 Random; 4 is read too (no selector item
// stores it).
constexpr std::array<CustomStorm::Approach, CustomStorm::approachCount> approaches { {
    { 45, false, rainPlayer4, rainPlayer1, rainPlayer1, rainPlayer4, false, false },
    { 20, false, rainPlayer1, rainPlayer5, rainPlayer5, rainPlayer1, false, false },
    { 5, false, rainPlayer1, rainPlayer1, rainPlayer1, rainPlayer4, false, false },
    { 5, true, rainPlayer3, rainPlayer2, rainPlayer2, rainPlayer3, true, true },
    { 0, false, rainPlayer1, rainPlayer2, rainPlayer2, rainPlayer1, false, false },
} };

// "stormDuration" as the engine reads it: 0 "Infinte" runs the phase once (its timer's
// interval is then 1800 s, never scheduled), 300/600/900 are seconds; 1-3 are read as codes.
int cycleLengthFor(int cycle, platform::Random& random)
{
    switch (cycle) {
    case 0:
        return 1800;
    case 1:
        return 300;
    case 2:
        return 600;
    case 3:
        return 1800 + random.rand() % 1400;
    default:
        return cycle;
    }
}
}

CustomStorm::Approach const& CustomStorm::approach(int index)
{
    return approaches.at(static_cast<std::size_t>(index));
}

CustomStorm::CustomStorm(platform::RunLoop& loop, platform::SettingsStore& store, platform::Random& random,
    SoundBank& bank, Fades& fades, ThunderScheduler& thunder, PresetStorms& presets)
    : m_loop(loop)
    , m_store(store)
    , m_random(random)
    , m_bank(bank)
    , m_fades(fades)
    , m_thunder(thunder)
    , m_presets(presets)
{
}

void CustomStorm::playCustomAudio()
{
    namespace keys = settings::keys;
    int const approachIndex = static_cast<int>(settings::read(m_store, keys::stormApproach));
    int const cycle = static_cast<int>(settings::read(m_store, keys::stormDuration));
    int const thunder = static_cast<int>(settings::read(m_store, keys::thunderInensity));
    int const mood = static_cast<int>(settings::read(m_store, keys::presetMoodslider));

    bool const known = approachIndex >= 0 && approachIndex < approachCount;
    // The draw for a random rise time comes before the draw for a random cycle.
    int riseTime = 0;
    if (known)
        riseTime = approach(approachIndex).randomRise ? 5 + m_random.rand() % 55 : approach(approachIndex).riseTime;
    int const cycleLength = cycleLengthFor(cycle, m_random);
    int const thunderLevel = thunder == 0 ? 1 : thunder;

    m_presets.addElementsToStorm(moodElementCode(mood));

    if (!known)
        return; // the mood pad, if any, plays alone

    // The phase is a repeating timer fired once by hand now. "Infinte" (0) runs it once and the
    // storm plays on; any other cycle repeats it every cycle length.
    Approach const& chosen = approach(approachIndex);
    m_customStormTimer = platform::Timer::create(
        cycleLength, true, [=, this](platform::Timer&) { runPhase(chosen, riseTime, cycleLength, thunderLevel); });
    if (cycle != 0 && cycleLength > 0)
        m_loop.add(m_customStormTimer.get());
    m_customStormTimer->fire();
}

void CustomStorm::runPhase(Approach const& approach, int riseTime, int cycleLength, int thunderLevel)
{
    // A repetition replaces the running thunder schedule (the first phase follows stopAll).
    m_thunder.cancel();

    if (m_phasesRun++ > 0) {
        handOver(approach.incoming, riseTime);
    } else {
        // The first phase is the storm approaching: the outgoing bed goes silent but keeps
        // playing, while the incoming one rises from silence.
        auto& outgoing = m_bank[approach.outgoing];
        if (outgoing.isPlaying())
            m_fades.ramp(outgoing, 0.0f, outgoingFadeSeconds);
        startRising(approach.incoming, riseTime);
    }
    m_presets.addThunder(thunderLevel);

    // The follow-up step runs once, after its delay.
    double const delay = (approach.followUpAfterCycle ? cycleLength : riseTime) + followUpExtraDelay;
    std::erase_if(m_followUpSteps, [](auto const& timer) { return !timer->isValid(); });
    m_followUpSteps.push_back(
        m_loop.scheduleTimer(delay, false, [this, &approach](platform::Timer&) { runFollowUpStep(approach); }));
}

void CustomStorm::startRising(PlayerSlot slot, int riseTime)
{
    // An incoming bed that is still fading out (the storm before was stopped a moment ago) is
    // faded back in from where it is, and its delayed stop is called off.
    auto& incoming = m_bank[slot];
    bool const wasFadingOut = m_fades.cancelPendingStops(incoming);
    if (!wasFadingOut)
        m_fades.setVolume(incoming, 0.0f);
    incoming.play();
    m_fades.ramp(incoming, incomingVolume, riseTime);
}

// A repetition is no approach: the storm is already here. Every bed sounding now falls as the
// incoming one rises from where it is, along equal-power curves over the rise time (at least the
// outgoing fade), so the rain holds its loudness through the hand-over.
void CustomStorm::handOver(PlayerSlot incomingSlot, int riseTime)
{
    cancelHandOver();
    double const seconds = std::max<double>(riseTime, outgoingFadeSeconds);
    for (std::size_t index = 0; index < rainBedCount; ++index) {
        auto const slot = static_cast<PlayerSlot>(index);
        auto& bed = m_bank[slot];
        if (slot == incomingSlot || !bed.isPlaying())
            continue;
        equalPowerRamp(slot, bed.volume(), 0.0f, seconds);
    }
    auto& incoming = m_bank[incomingSlot];
    float from = incoming.volume();
    if (!incoming.isPlaying() || m_fades.isFadingOut(incoming)) {
        from = m_fades.isFadingOut(incoming) ? from : 0.0f;
        m_fades.cancelPendingStops(incoming);
        m_fades.setVolume(incoming, from);
        incoming.play();
    }
    equalPowerRamp(incomingSlot, from, incomingVolume, seconds);
}

// v(u) = sqrt(from^2 cos^2(u pi/2) + to^2 sin^2(u pi/2)): a bed falling from `from` while
// another rises to `to` keeps their summed power, drawn as straight segments.
void CustomStorm::equalPowerRamp(PlayerSlot slot, float from, float to, double seconds)
{
    auto volumeAt = [=](int segment) {
        double const angle = 0.5 * std::numbers::pi * segment / handOverSegments;
        double const c = std::cos(angle), s = std::sin(angle);
        return static_cast<float>(std::sqrt(from * from * c * c + to * to * s * s));
    };
    double const step = seconds / handOverSegments;
    m_fades.ramp(m_bank[slot], volumeAt(1), step);
    for (int segment = 1; segment < handOverSegments; ++segment)
        m_handOverSteps.push_back(m_loop.scheduleTimer(
            step * segment, false, [this, slot, step, target = volumeAt(segment + 1)](platform::Timer&) {
                m_fades.ramp(m_bank[slot], target, step);
            }));
}

void CustomStorm::runFollowUpStep(Approach const& approach)
{
    cancelHandOver(); // the follow-up takes over the beds it moves
    m_fades.ramp(m_bank[approach.receding], 0.0f, followUpFadeOutSeconds);
    auto& rising = m_bank[approach.rising];
    // A bed still sounding (after a repeated hand-over) rises from where it is, not from silence.
    if (!rising.isPlaying() || m_fades.isFadingOut(rising) || rising.volume() == 0.0f)
        m_fades.startFromSilence(rising);
    m_fades.ramp(rising, incomingVolume, followUpFadeInSeconds);
    if (approach.swellsHeavyRain)
        m_presets.randomStormAddin(1);
}

void CustomStorm::cancelHandOver()
{
    for (auto& timer : m_handOverSteps)
        timer->invalidate();
    m_handOverSteps.clear();
}

void CustomStorm::cancel()
{
    m_customStormTimer.invalidate();
    for (auto& timer : m_followUpSteps)
        timer->invalidate();
    m_followUpSteps.clear();
    cancelHandOver();
    m_phasesRun = 0;
}

}
