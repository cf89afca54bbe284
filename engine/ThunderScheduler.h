#pragma once

#include <memory>
#include <optional>
#include <set>

#include "platform/ObserverList.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/runloop/ScopedTimer.h"

namespace nimbrel::platform {
class Random;
class RunLoop;
class SettingsStore;
}

namespace nimbrel {

class SoundBank;

// Thunder: a window of 300 one-second ticks with a set of clap ticks drawn before it starts.
// Each tick in the set plays a new clap, unless the previous one still sounds (then the clap is
// skipped, not postponed). At tick 300 the window renews itself for the stored storm kind
// (kinds 1-3 draw a new set; any other kind ends the thunder). At most one window runs:
// starting one ends the one before. The clap player is the bank's thunder slot.
class ThunderScheduler {
public:
    static constexpr int windowTicks = 300;

    // What a clap that starts sounding plays: recording 1-4, volume 0.2-0.5 times the thunder
    // level of the mixer (1 unless set), pan -1..0.96.
    struct Clap {
        int recording;
        float volume;
        float pan;
    };

    ThunderScheduler(
        platform::RunLoop& loop, platform::SettingsStore& store, platform::Random& random, SoundBank& bank);

    // `size` distinct ticks in [lowerBound, upperBound) (clamped to the range's size).
    std::set<int> randomSetOfSize(int size, int lowerBound, int upperBound);
    // Starts a window with these clap ticks.
    void thunderTimerAction(std::set<int> set);
    // A new window with a preset storm kind's density: 1 Summer 20 claps, 2 Spring 5, 3 Heavy
    // 50; nothing for any other kind.
    void startWindowForStorm(int kind);
    static std::optional<int> clapsPerWindow(int stormKind);
    // The kind the engine last started. A window renews for it while no kind is stored yet (a
    // fresh install plays the selector's first kind before the user has picked one).
    void noteStormStarted(int kind) { m_lastStartedKind = kind; }
    // Ends the running window, if any (a sounding clap sounds on).
    void cancel() { m_thunderTimer.invalidate(); }

    // One tick of the window.
    void checkThunderToPlay();
    // Plays a new clap now.
    void thunderPlayerMethod();

    // The running window: its tick counter, clap ticks and timer.
    int tick() const { return i; }
    std::set<int> const& clapTicks() const { return thisRandomNumberSet; }
    std::shared_ptr<platform::Timer> const& thunderTimer() const { return m_thunderTimer.get(); }

    // Called as each clap starts sounding.
    platform::ObserverList<Clap const&>& clapStarted() { return m_clapStarted; }

private:
    platform::RunLoop& m_loop;
    platform::SettingsStore& m_store;
    platform::Random& m_random;
    SoundBank& m_bank;
    int i { 0 };
    std::set<int> thisRandomNumberSet;
    int m_lastStartedKind { 0 };
    platform::ObserverList<Clap const&> m_clapStarted;
    // Last: destroyed first, so no tick runs into a half-destroyed scheduler.
    platform::ScopedTimer m_thunderTimer;
};

}
