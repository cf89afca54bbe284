#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/audio/AudioSystem.h"
#include "platform/random/Random.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/SettingsStore.h"
#include "support/LogCapture.h"

namespace nimbrel::testing {

// A small sound bank made with the ffmpeg command and kept in the build tree under a hash of its
// recipe (a changed recipe makes a new bank): every bed, pad and element is a 2-second tone of
// its own frequency (so a render shows which one sounds), birdsong a 3 kHz tone, and each
// thunder clap a 6-second 80 Hz burst that decays (so claps can be counted in a render).
struct FixtureBank {
    static std::filesystem::path const& directory();
    // Frequency of the tone in a bank file, by file name ("summer.m4a" -> 440).
    static double frequencyOf(std::string const& fileName);
    static constexpr double clapSeconds = 6.0;
    static constexpr double thunderFrequency = 80.0;
    static constexpr double birdFrequency = 3000.0;
};

// A copy of the fixture bank without some files (for missing-recording cases).
std::filesystem::path fixtureBankWithout(std::vector<std::string> const& missing);

using support::LogCapture;

// The engine on a manual clock, a seeded random source and an in-memory store, with players
// made by the real audio system (manual output: nothing renders unless asked).
class Engine {
public:
    // `masterVolume`: false makes the engine without the gain on the whole mix.
    // `output`: the manual output renders only when asked; the null output mixes on its own thread
    // in real time, taking every command at once (for runs of many simulated hours).
    explicit Engine(std::filesystem::path resources = FixtureBank::directory(), std::uint64_t seed = 1,
        platform::SettingsStore* store = nullptr,
        platform::AudioOutputChoice output = platform::AudioOutputChoice::manual(), bool masterVolume = true);
    ~Engine();

    platform::ManualClock clock;
    platform::RunLoop loop { clock };
    platform::AudioSystem system { loop, platform::AudioOutputChoice::manual() };
    std::unique_ptr<platform::SettingsStore> ownStore;
    platform::SettingsStore& store;
    std::unique_ptr<platform::Random> random;
    double wallTime { 1'800'000'000.0 }; // seconds since 1970, moved with the clock
    double wallOrigin { 0 };
    std::unique_ptr<AppDelegate> delegate;

    AppDelegate& operator*() { return *delegate; }
    AppDelegate* operator->() { return delegate.get(); }
    // The engine's parts, reached directly.
    StormEngine& storm() { return delegate->engine(); }
    void launch() { delegate->application(); }
    void advance(double seconds) { clock.advance(seconds); }
    // Advances to an absolute clock time.
    void advanceTo(double time) { clock.advance(time - clock.now()); }
    // As the screen's storm selector: play, then store the kind.
    void pick(int kind);
};

}
