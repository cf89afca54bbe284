// Thunder scheduler: a window of 300 one-second ticks with a set of clap ticks drawn before it
// starts. Each tick in the set plays a new clap, unless the previous one still sounds (then the
// clap is skipped, not postponed). At tick 300 the window renews itself for the stored storm
// kind (kinds 1-3 draw a new set; any other kind ends the thunder).

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/AppDelegate.h"
#include "platform/random/Random.h"
#include "platform/runloop/RunLoop.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace {
constexpr double tickSeconds = 1.0;
constexpr int windowTicks = 300;
}

std::set<int> AppDelegate::randomSetOfSize(int size, int lowerBound, int upperBound)
{
    std::set<int> set;
    if (upperBound <= lowerBound)
        return set;
    // Contract: size fits the range. Clamp rather than draw for ever.
    auto const range = static_cast<std::uint32_t>(upperBound - lowerBound);
    auto const wanted = static_cast<std::size_t>(std::min<std::int64_t>(std::max(size, 0), range));
    while (set.size() < wanted)
        set.insert(lowerBound + static_cast<int>(m_random.arc4random_uniform(range)));
    return set;
}

void AppDelegate::thunderTimerAction(std::set<int> set, int /*volumeLowerBound*/, int /*volumeUpperBound*/)
{
    i = 0;
    thisRandomNumberSet = std::move(set);
    // Replaces the timer held before without invalidating it: every caller has ended the
    // previous schedule first.
    m_thunderTimer = m_loop.scheduleTimer(tickSeconds, true, [this](platform::Timer&) { checkThunderToPlay(); });
}

void AppDelegate::checkThunderToPlay()
{
    ++i;
    if (i == windowTicks) {
        m_thunderTimer->invalidate();
        addElementsToStorm(static_cast<int>(m_store.integerForKey(settings::keys::currentStorm)));
        return;
    }
    if (thisRandomNumberSet.contains(i) && !m_thunderPlayer.isPlaying())
        thunderPlayerMethod();
}

void AppDelegate::thunderPlayerMethod()
{
    int const recording = m_random.rand() % 4 + 1;
    float const volume = 0.2f + 0.3f * static_cast<float>(static_cast<double>(m_random.arc4random()) / 4294967296.0);
    float const pan = static_cast<float>(static_cast<int>(m_random.arc4random_uniform(50)) - 25) / 25.0f;
    // A new player from the file for every clap; the previous clap has finished sounding.
    m_thunderPlayer = m_makePlayer(recordingPath("thunder" + std::to_string(recording) + ".m4a"));
    m_thunderPlayer.setPan(pan);
    m_thunderPlayer.setVolume(volume);
    m_thunderPlayer.play();
}

}
