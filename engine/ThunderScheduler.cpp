/*
 * Runs thunder as a repeating one-second timer that counts through a window and looks each tick up
 * in a set drawn beforehand. A hit builds a fresh clap player, and the last tick draws the next
 * window. The storm kind is read from the store only at renewal and the thunder level at each
 * clap, so a new level is heard from the next clap on.
 */
#include "engine/ThunderScheduler.h"

#include <algorithm>
#include <cstdint>

#include "engine/SoundBank.h"
#include "platform/random/Random.h"
#include "platform/runloop/RunLoop.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

namespace {
constexpr double tickSeconds = 1.0;
}

ThunderScheduler::ThunderScheduler(
    platform::RunLoop& loop, platform::SettingsStore& store, platform::Random& random, SoundBank& bank)
    : m_loop(loop)
    , m_store(store)
    , m_random(random)
    , m_bank(bank)
{
}

std::set<int> ThunderScheduler::randomSetOfSize(int size, int lowerBound, int upperBound)
{
    std::set<int> set;
    if (upperBound <= lowerBound)
        return set;
    // Contract: size fits the range. Clamp rather than draw for ever.
    auto const range = static_cast<std::uint32_t>(upperBound - lowerBound);
    // Values repeat in the draw but not in the set, so asking for 500 out of 300 would never
    // finish; the clamp makes it 300. A negative size gives an empty set.
    auto const wanted = static_cast<std::size_t>(std::min<std::int64_t>(std::max(size, 0), range));
    while (set.size() < wanted)
        set.insert(lowerBound + static_cast<int>(m_random.arc4random_uniform(range)));
    return set;
}

void ThunderScheduler::thunderTimerAction(std::set<int> set)
{
    i = 0;
    thisRandomNumberSet = std::move(set);
    // Holding the new timer ends the window before.
    m_thunderTimer = m_loop.scheduleTimer(tickSeconds, true, [this](platform::Timer&) { checkThunderToPlay(); });
}

std::optional<int> ThunderScheduler::clapsPerWindow(int stormKind)
{
    switch (stormKind) {
    case 1:
        return 20;
    case 2:
        return 5;
    case 3:
        return 50;
    default:
        return std::nullopt;
    }
}

void ThunderScheduler::startWindowForStorm(int kind)
{
    if (auto const claps = clapsPerWindow(kind))
        thunderTimerAction(randomSetOfSize(*claps, 0, windowTicks));
}

void ThunderScheduler::checkThunderToPlay()
{
    ++i;
    if (i == windowTicks) {
        // Stopped before the kind is known: for kind 4 or 5 no new window starts, and the old
        // timer would otherwise go on ticking past 300.
        m_thunderTimer.invalidate();
        auto const stored = static_cast<int>(settings::read(m_store, settings::keys::currentStorm));
        startWindowForStorm(stored != 0 ? stored : m_lastStartedKind);
        return;
    }
    if (thisRandomNumberSet.contains(i) && !m_bank[PlayerSlot::thunderPlayer].isPlaying())
        thunderPlayerMethod();
}

void ThunderScheduler::thunderPlayerMethod()
{
    Clap clap {};
    clap.recording = m_random.rand() % recordings::clapCount + 1;
    // Dividing by 2 to the 32nd scales the draw to 0..1: a draw of 2147483648 gives 0.5, hence
    // volume 0.35.
    clap.volume = 0.2f + 0.3f * static_cast<float>(static_cast<double>(m_random.arc4random()) / 4294967296.0);
    clap.volume *= settings::readLevel(m_store, settings::keys::thunderLevel);
    // The cast to int comes before the subtraction because an unsigned draw below 25 would wrap. A
    // draw of 0 gives -1, 49 gives 0.96.
    clap.pan = static_cast<float>(static_cast<int>(m_random.arc4random_uniform(50)) - 25) / 25.0f;
    // A new player for every clap, each assembled anew; the previous clap has finished sounding.
    auto& player = m_bank[PlayerSlot::thunderPlayer];
    player = m_bank.makeClap(clap.recording, m_random);
    player.setPan(clap.pan);
    player.setVolume(clap.volume);
    player.play();
    m_clapStarted.notify(clap);
}

}
