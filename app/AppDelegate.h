#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PlayerFades.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioSession.h"
#include "platform/runloop/Timer.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel::platform {
class Random;
class RunLoop;
}

namespace nimbrel {

class Analytics;

// The application delegate and storm engine.
//
// It owns everything audible: the thirteen players of the sound bank (twelve looping beds, pads
// and elements, and the thunder clap now sounding) and the engine's timers. Launch opens the
// audio session, loads the bank, gives the rain volume its first-run value, starts observing
// "rainVolume" and starts the analytics client. The screen (and the command line) then call the
// storm operations; the engine never calls back, it only writes the settings the screen
// observes ("timerInOperation").
//
// The operations live in engine/, one file per concern: PlayerControl (fades, stopAll),
// PresetStorms, ThunderScheduler, CustomStorm, SleepTimer, VolumeObservation.
//
// Everything runs on the main thread; time is the run loop's clock, so on a manual clock every
// fade and timer is exact. Random draws go through `Random`: rand() (the C library's, never
// seeded, in the app) and the arc4random family.
class AppDelegate {
public:
    // Creates a player from a recording file; an empty player when it cannot be opened.
    using PlayerMaker = std::function<platform::AudioPlayer(std::filesystem::path const&)>;
    // Wall time in seconds since 1970; only the sleep timer's stored due time reads it.
    using WallClock = std::function<double()>;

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
    };

    // Launch options are accepted for the delegate's shape; the launch ignores them.
    struct LaunchOptions { };

    explicit AppDelegate(Environment environment);
    ~AppDelegate();
    AppDelegate(AppDelegate const&) = delete;
    AppDelegate& operator=(AppDelegate const&) = delete;

    // --- Start-up and sound bank (AppDelegate.cpp) ---

    // application:didFinishLaunchingWithOptions: the launch sequence. Runs once; returns true.
    bool application(LaunchOptions const& launchOptions = {});
    void applicationWillResignActive() { }
    void applicationDidEnterBackground() { }
    void applicationWillEnterForeground() { }
    void applicationDidBecomeActive() { }
    void applicationWillTerminate() { }

    void setupAudioSession();

    // An audio session notification: its name and the interruption type value (1 began,
    // anything else or none: ended).
    struct Notification {
        std::string name;
        std::optional<std::int64_t> interruptionType;
    };
    static constexpr std::string_view interruptionNotificationName = "AudioSessionInterruptionNotification";
    void onAudioSessionEvent(Notification const& notification);

    // --- Player control and fades (engine/PlayerControl.cpp) ---

    void startPlayer(platform::AudioPlayer player);
    void stopPlaying(platform::AudioPlayer player);
    void stopAll();
    bool isStuffPlaying() const;

    // --- Preset storms (engine/PresetStorms.cpp) ---

    // `stormDuration` is accepted and not read.
    void playPresetStorm(int kind, int stormDuration);
    void addElementsToStorm(int code);
    // Codes 0-3 as the thunder table says, and 4: a 50-clap window (the Heavy preset's density).
    void addThunder(int code);
    void randomStormAddin(int flag);

    // --- Thunder scheduler (engine/ThunderScheduler.cpp) ---

    std::set<int> randomSetOfSize(int size, int lowerBound, int upperBound);
    void thunderTimerAction(std::set<int> set, int volumeLowerBound, int volumeUpperBound);
    void checkThunderToPlay();
    void thunderPlayerMethod();

    // --- Custom storm (engine/CustomStorm.cpp) ---

    void playCustomAudio();

    // --- Sleep timer (engine/SleepTimer.cpp) ---

    void startThisTimer();
    void killTimer();
    void timerStop(platform::Timer& firing);

    // --- Volume observation (engine/VolumeObservation.cpp) ---

    void observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object);

    // --- Fields ---

    platform::AudioPlayer rainPlayer1() const { return m_rainPlayer1; }
    platform::AudioPlayer rainPlayer2() const { return m_rainPlayer2; }
    platform::AudioPlayer rainPlayer3() const { return m_rainPlayer3; }
    platform::AudioPlayer rainPlayer4() const { return m_rainPlayer4; }
    platform::AudioPlayer rainPlayer5() const { return m_rainPlayer5; }
    platform::AudioPlayer rainPlayer6() const { return m_rainPlayer6; }
    platform::AudioPlayer thunderPlayer() const { return m_thunderPlayer; }
    platform::AudioPlayer elementPlayer1() const { return m_elementPlayer1; }
    platform::AudioPlayer elementPlayer2() const { return m_elementPlayer2; }
    platform::AudioPlayer elementPlayer3() const { return m_elementPlayer3; }
    platform::AudioPlayer sleepPlayer() const { return m_sleepPlayer; }
    platform::AudioPlayer relaxPlayer() const { return m_relaxPlayer; }
    platform::AudioPlayer studyPlayer() const { return m_studyPlayer; }
    void setRainPlayer1(platform::AudioPlayer player) { m_rainPlayer1 = std::move(player); }
    void setRainPlayer2(platform::AudioPlayer player) { m_rainPlayer2 = std::move(player); }
    void setRainPlayer3(platform::AudioPlayer player) { m_rainPlayer3 = std::move(player); }
    void setRainPlayer4(platform::AudioPlayer player) { m_rainPlayer4 = std::move(player); }
    void setRainPlayer5(platform::AudioPlayer player) { m_rainPlayer5 = std::move(player); }
    void setRainPlayer6(platform::AudioPlayer player) { m_rainPlayer6 = std::move(player); }
    void setThunderPlayer(platform::AudioPlayer player) { m_thunderPlayer = std::move(player); }
    void setElementPlayer1(platform::AudioPlayer player) { m_elementPlayer1 = std::move(player); }
    void setElementPlayer2(platform::AudioPlayer player) { m_elementPlayer2 = std::move(player); }
    void setElementPlayer3(platform::AudioPlayer player) { m_elementPlayer3 = std::move(player); }
    void setSleepPlayer(platform::AudioPlayer player) { m_sleepPlayer = std::move(player); }
    void setRelaxPlayer(platform::AudioPlayer player) { m_relaxPlayer = std::move(player); }
    void setStudyPlayer(platform::AudioPlayer player) { m_studyPlayer = std::move(player); }

    std::shared_ptr<platform::Timer> thunderTimer() const { return m_thunderTimer; }
    std::shared_ptr<platform::Timer> stopAudioTimer() const { return m_stopAudioTimer; }
    std::shared_ptr<platform::Timer> customStormTimer() const { return m_customStormTimer; }
    std::shared_ptr<platform::Timer> randomStormPart() const { return m_randomStormPart; }
    void setThunderTimer(std::shared_ptr<platform::Timer> timer) { m_thunderTimer = std::move(timer); }
    void setStopAudioTimer(std::shared_ptr<platform::Timer> timer) { m_stopAudioTimer = std::move(timer); }
    void setCustomStormTimer(std::shared_ptr<platform::Timer> timer) { m_customStormTimer = std::move(timer); }
    void setRandomStormPart(std::shared_ptr<platform::Timer> timer) { m_randomStormPart = std::move(timer); }

    // Tick counter and clap ticks of the running thunder schedule.
    int i { 0 };
    std::set<int> thisRandomNumberSet;

    // The recordings of the sound bank in table order: file name and the field it fills.
    struct BankSlot {
        char const* fileName;
        platform::AudioPlayer AppDelegate::*field;
        bool loops;
    };
    static std::vector<BankSlot> const& soundBank();

private:
    // Engine-side volume requests: every volume the storm asks for goes through these, so the
    // engine knows which players it has faded to silence.
    void setPlayerVolume(platform::AudioPlayer& player, float volume);
    void rampPlayerVolume(platform::AudioPlayer& player, float volume, double seconds);
    // Starts a player from silence (volume 0, play), calling off a pending delayed stop.
    void startFromSilence(platform::AudioPlayer& player);
    void runCustomStormPhase(int approach, int riseTime, int cycleLength, int thunderLevel);
    void runFollowUpStep(int approach);
    void cancelFollowUpSteps();
    void restoreSleepTimer();
    float startTargetVolume() const;
    std::filesystem::path recordingPath(std::string_view fileName) const;

    platform::RunLoop& m_loop;
    platform::SettingsStore& m_store;
    platform::Random& m_random;
    PlayerMaker m_makePlayer;
    std::filesystem::path m_resourcePath;
    platform::AudioSession* m_session { nullptr };
    Analytics* m_analytics { nullptr };
    WallClock m_wallClock;

    platform::AudioPlayer m_rainPlayer1;
    platform::AudioPlayer m_rainPlayer2;
    platform::AudioPlayer m_rainPlayer3;
    platform::AudioPlayer m_rainPlayer4;
    platform::AudioPlayer m_rainPlayer5;
    platform::AudioPlayer m_rainPlayer6;
    platform::AudioPlayer m_thunderPlayer;
    platform::AudioPlayer m_elementPlayer1;
    platform::AudioPlayer m_elementPlayer2;
    platform::AudioPlayer m_elementPlayer3;
    platform::AudioPlayer m_sleepPlayer;
    platform::AudioPlayer m_relaxPlayer;
    platform::AudioPlayer m_studyPlayer;

    std::shared_ptr<platform::Timer> m_thunderTimer;
    std::shared_ptr<platform::Timer> m_stopAudioTimer;
    std::shared_ptr<platform::Timer> m_customStormTimer;
    std::shared_ptr<platform::Timer> m_randomStormPart;
    // The heavy-rain add-in's recede, once, 250 s after it swelled in; stopAll cancels it.
    std::shared_ptr<platform::Timer> m_randomStormRecede;
    // The custom storm's follow-up steps, each running once after its delay; stopAll cancels them.
    std::vector<std::shared_ptr<platform::Timer>> m_followUpSteps;

    PlayerFades m_fades;
    std::unique_ptr<platform::SettingsStore::Observation> m_rainVolumeObservation;
    platform::AudioSession::Observation m_interruptionObservation;
};

}
