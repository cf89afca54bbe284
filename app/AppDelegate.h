#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/StormEngine.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/MasterVolume.h"
#include "platform/ui/Application.h"

namespace nimbrel {

class Analytics;

// The application delegate: the launch (audio session, sound bank, first-run rain volume,
// rain-volume observer, analytics, a sleep timer kept across a restart) and the facade through
// which the screens reach the storm engine, by the operations' own names. It owns the one
// StormEngine; everything audible lives there. The screens are handed it in their ScreenContext,
// and what they need of the engine is here, so that no screen reaches through to its parts.
//
// Main thread only.
class AppDelegate final : public ui::ApplicationDelegate {
public:
    using PlayerMaker = SoundBank::PlayerMaker;
    using WallClock = SleepTimer::WallClock;

    struct Environment {
        platform::RunLoop& loop;
        platform::SettingsStore& store;
        platform::Random& random;
        PlayerMaker makePlayer;
        // The directory holding the recordings (the application's resource path).
        std::filesystem::path resourcePath;
        platform::AudioSession* session { nullptr };
        Analytics* analytics { nullptr };
        WallClock wallClock {};
        platform::MasterVolume masterVolume {};
    };

    explicit AppDelegate(Environment environment);
    AppDelegate(AppDelegate const&) = delete;
    AppDelegate& operator=(AppDelegate const&) = delete;

    // application:didFinishLaunchingWithOptions: the launch sequence. Runs once; returns true.
    bool application();
    void setupAudioSession();

    // An audio session notification: its name and the interruption type value (1 began,
    // anything else or none: ended).
    struct Notification {
        std::string name;
        std::optional<std::int64_t> interruptionType;
    };
    static constexpr std::string_view interruptionNotificationName = "AudioSessionInterruptionNotification";
    void onAudioSessionEvent(Notification const& notification);

    // --- What the screens call ---

    void playPresetStorm(int kind) { m_engine.playPresetStorm(kind); }
    void stopAll() { m_engine.stopAll(); }
    void playCustomAudio() { m_engine.playCustomAudio(); }
    bool isStuffPlaying() const { return m_engine.isStuffPlaying(); }
    void startThisTimer() { m_engine.sleepTimer().startThisTimer(); }
    void killTimer() { m_engine.sleepTimer().killTimer(); }
    // The timer panel's night choices: the fade over the last minutes (0 off; 1, 5, 15 or 30 on
    // the panel), taking effect on a countdown already running, and whether the computer is asked
    // to suspend once the timer's stop has faded out.
    void setSleepFadeMinutes(double minutes);
    void setSleepThenSuspend(bool suspend);
    // Wall time in seconds since 1970, as the sleep timer measures it.
    double currentDate() { return m_engine.sleepTimer().currentDate(); }
    // When the running sleep-timer countdown ends (wall time); none while none runs.
    std::optional<double> sleepTimerDueAt() { return m_engine.sleepTimer().pendingDueAt(); }
    // The observer runs as each thunder clap starts, while the subscription lives.
    [[nodiscard]] platform::Subscription observeClaps(std::function<void()> observer)
    {
        return m_engine.thunder().clapStarted().add([observer = std::move(observer)](auto const&) { observer(); });
    }
    // The observer runs with true when a storm starts and false when all sound stops, whoever
    // started or stopped it, while the subscription lives.
    [[nodiscard]] platform::Subscription observePlayback(std::function<void(bool playing)> observer)
    {
        return m_engine.observePlayback(std::move(observer));
    }

    // The player of a slot (an empty one before the launch loads the bank).
    platform::AudioPlayer player(PlayerSlot slot) const { return m_engine.bank()[slot]; }

    StormEngine& engine() { return m_engine; }
    // The settings store the screens read and write (the app's standard store).
    platform::SettingsStore& store() const { return m_store; }
    // The random source of the app's draws (the showcase's drops draw from it too).
    platform::Random& random() const { return m_random; }

private:
    platform::SettingsStore& m_store;
    platform::Random& m_random;
    platform::AudioSession* m_session { nullptr };
    Analytics* m_analytics { nullptr };
    StormEngine m_engine;
    platform::Subscription m_interruptionObservation;
};

}
