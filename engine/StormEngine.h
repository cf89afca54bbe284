#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "engine/CustomStorm.h"
#include "engine/Fades.h"
#include "engine/MasterFade.h"
#include "platform/ObserverList.h"
#include "engine/PresetStorms.h"
#include "engine/RainVolume.h"
#include "engine/SleepTimer.h"
#include "engine/SoundBank.h"
#include "engine/ThunderScheduler.h"

namespace nimbrel::platform {
class Random;
class RunLoop;
class SettingsStore;
}

namespace nimbrel {

// The storm engine: everything audible, as one part per concern.
//
//   SoundBank         the thirteen players, made from the recordings table
//   Fades             standard fade-in/out, pending delayed stops, silenced-by-storm ledger
//   ThunderScheduler  300-tick thunder windows, the clap player, clap-started observers
//   PresetStorms      kinds 1-4, thunder levels, mood pads, the heavy-rain add-in
//   CustomStorm       kind 5: approaches, cycle, follow-up steps
//   SleepTimer        the countdown that stops the storm, kept across restarts
//   RainVolume        "rainVolume" times each player's mixer level
//
// Each part owns the timers it schedules (they end when the part does) and keeps its own
// invariants; the engine only sequences them: picking a storm stops the one before, and
// stopAll asks each part to cancel before the players fade out. The engine never calls the
// screens: they learn what happened through settings keys and the observer lists here.
//
// Everything runs on the main thread; time is the run loop's clock, so on a manual clock every
// fade and timer is exact. Random draws go through `Random`.
class StormEngine {
public:
    struct Environment {
        platform::RunLoop& loop;
        platform::SettingsStore& store;
        platform::Random& random;
        SoundBank::PlayerMaker makePlayer;
        // The directory holding the recordings (the application's resource path).
        std::filesystem::path resourcePath;
        SleepTimer::WallClock wallClock {};
        // The gain on the whole mix (the sleep fade, a quick stop); empty: those fades are not heard.
        platform::MasterVolume masterVolume {};
    };

    explicit StormEngine(Environment environment);
    StormEngine(StormEngine const&) = delete;
    StormEngine& operator=(StormEngine const&) = delete;

    // Makes the players and gives the rain volume its first-run value (90).
    void loadSoundBank();

    // Kind 1-5 as the storm selector numbers them; any other kind only ends the thunder.
    void playPresetStorm(int kind);
    void playCustomAudio();
    void stopAll();
    // stopAll, with the whole mix silent within `seconds` (the players' ordinary fade-out runs
    // underneath): for a stop that must not be heard on, such as when the sound output changed.
    void stopAllQuickly(double seconds);
    bool isStuffPlaying() const;

    // The sleep fade's length changed (the timer panel): a countdown under way fades by the new one.
    void sleepFadeChanged();

    // Told when the storm the sleep timer stopped has faded out (the moment the computer may go
    // to sleep).
    [[nodiscard]] platform::Subscription observeSleepEnd(std::function<void()> observer)
    {
        return m_sleepEndObservers.add(std::move(observer));
    }

    // Told true when a storm kind 1-5 starts (also the custom storm applied on its own), false
    // when stopAll ends the storm (the play control, the sleep timer). Switching from one storm to another tells only
    // true: the stop of the old storm on the way is not an end of playback.
    [[nodiscard]] platform::Subscription observePlayback(std::function<void(bool)> observer)
    {
        return m_playbackObservers.add(std::move(observer));
    }

    SoundBank& bank() { return m_bank; }
    SoundBank const& bank() const { return m_bank; }
    Fades& fades() { return m_fades; }
    ThunderScheduler& thunder() { return m_thunder; }
    PresetStorms& presets() { return m_presets; }
    CustomStorm& custom() { return m_custom; }
    SleepTimer& sleepTimer() { return m_sleepTimer; }
    RainVolume& rainVolume() { return m_rainVolume; }
    MasterFade& masterFade() { return m_masterFade; }

private:
    // Ends the storm that plays (each part's cancel, then the fades) without telling anyone:
    // picking a storm does it on the way to the next one.
    void stopStorm();
    void sleepTimerFellDue();

    platform::RunLoop& m_loop;
    platform::SettingsStore& m_store;
    platform::ObserverList<bool> m_playbackObservers;
    platform::ObserverList<> m_sleepEndObservers;
    // Declared in dependency order: each part is destroyed (its timers ended) before the parts
    // it uses.
    SoundBank m_bank;
    Fades m_fades;
    MasterFade m_masterFade;
    ThunderScheduler m_thunder;
    PresetStorms m_presets;
    CustomStorm m_custom;
    SleepTimer m_sleepTimer;
    RainVolume m_rainVolume;
    platform::ScopedTimer m_sleepEndTimer;
};

}
