#pragma once

#include <memory>
#include <vector>

#include "engine/Recordings.h"
#include "platform/runloop/ScopedTimer.h"

namespace nimbrel::platform {
class Random;
class RunLoop;
class SettingsStore;
}

namespace nimbrel {

class Fades;
class PresetStorms;
class SoundBank;
class ThunderScheduler;

// The custom storm (kind 5): hands the rain over from one bed to another over a rise time that
// the approach chooses, starts a thunder schedule at the chosen level and lays a mood pad under
// it. With a cycle other than "Infinte" the phase repeats every cycle length, handing the rain
// over without a dip (the first phase is the storm's approach); each phase also runs its
// follow-up step once, after its delay. Main thread only.
class CustomStorm {
public:
    // One row per "stormApproach" value.
    struct Approach {
        int riseTime; // seconds; the random approach draws 5-59 instead
        bool randomRise;
        PlayerSlot outgoing; // the phase: this bed goes silent, still playing,
        PlayerSlot incoming; // while this one rises to 0.9 over the rise time
        PlayerSlot receding; // the follow-up step: this bed fades out
        PlayerSlot rising; // and this one fades in
        bool followUpAfterCycle; // the follow-up waits a cycle length instead of the rise time
        bool swellsHeavyRain; // the follow-up adds the heavy-rain swell
    };
    static constexpr int approachCount = 5;
    static Approach const& approach(int index);

    CustomStorm(platform::RunLoop& loop, platform::SettingsStore& store, platform::Random& random, SoundBank& bank,
        Fades& fades, ThunderScheduler& thunder, PresetStorms& presets);
    ~CustomStorm() { cancel(); }
    CustomStorm(CustomStorm const&) = delete;
    CustomStorm& operator=(CustomStorm const&) = delete;

    // Starts the custom storm from the stored selectors (the storm before is already stopped).
    void playCustomAudio();
    // Ends the phase cycle and every pending follow-up step.
    void cancel();

    std::shared_ptr<platform::Timer> const& customStormTimer() const { return m_customStormTimer.get(); }

private:
    void runPhase(Approach const& approach, int riseTime, int cycleLength, int thunderLevel);
    void runFollowUpStep(Approach const& approach);
    void startRising(PlayerSlot slot, int riseTime);
    void handOver(PlayerSlot incoming, int riseTime);
    void equalPowerRamp(PlayerSlot slot, float from, float to, double seconds);
    void cancelHandOver();

    platform::RunLoop& m_loop;
    platform::SettingsStore& m_store;
    platform::Random& m_random;
    SoundBank& m_bank;
    Fades& m_fades;
    ThunderScheduler& m_thunder;
    PresetStorms& m_presets;
    platform::ScopedTimer m_customStormTimer;
    // Each runs once, after its delay.
    std::vector<std::shared_ptr<platform::Timer>> m_followUpSteps;
    // The straight pieces of a repeated cycle's hand-over still to come.
    std::vector<std::shared_ptr<platform::Timer>> m_handOverSteps;
    int m_phasesRun { 0 };
};

}
