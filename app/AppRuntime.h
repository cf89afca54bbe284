#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/PageServing.h"
#include "app/ScreenContext.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SoundServerWatch.h"

namespace CLI {
class App;
}
namespace boost::asio {
class io_context;
}
namespace nimbrel::platform {
class AudioSystem;
class Clock;
class Random;
class RunLoop;
class SettingsStore;
}
namespace nimbrel::ui {
class Application;
class ViewController;
}

namespace nimbrel {

class Analytics;
class AppDelegate;
class OutputChangeGuard;
class SuspendAfterSleep;

// What the app takes at start-up for its storm side: where the recordings are, where the sound
// goes, and optionally a storm to pick and a sleep timer to arm as the screen's controls would.
struct AppLaunchOptions {
    std::optional<std::filesystem::path> resources {};
    std::string audioOut { "device" };
    std::string storm {};
    std::string sleep {};
    std::string sleepFade {};
    bool thenSuspend { false };
    // "pause" or "follow"; empty: as the settings say.
    std::string onOutputChange {};
};

// Adds --resources, --audio-out, --storm, --sleep, --sleep-fade, --then-suspend and
// --on-output-change to `run` (bad values name the option).
void addAppLaunchOptions(CLI::App& run, AppLaunchOptions& options);

// The running app, as one object on the main thread: the run loop, the settings store, the
// audio system, the analytics client, the application delegate with its storm engine, and the
// page side (the UI application, its hub and, once served, the render server). The delegate is
// the UI application's shared delegate, and the root screen given at launch is presented.
//
// Destroyed in reverse: the page and screens first, then the delegate (its players belong to
// the audio system), the audio system, the store (which writes what is pending) and the loop.
class AppRuntime {
public:
    struct Options {
        // Where the settings live; empty: the XDG config folder.
        std::filesystem::path dataDir;
        // Settings in memory only, never read or written (tests).
        bool memoryStore { false };
        AppLaunchOptions storm;
        // Wall time in seconds since 1970 for the sleep timer; empty: the system's (tests give
        // one on the manual clock).
        std::function<double()> wallClock {};
    };
    // Makes the screen the window shows first, with what screens may use; called once the
    // delegate is installed.
    using RootScreenFactory = std::function<std::shared_ptr<ui::ViewController>(ScreenContext const&)>;

    // Launches on the clock (SteadyClock in the app). A failure of one clear line when the
    // resource directory is missing. Without a factory, or when the given root
    // screen cannot be shown (one log line says why), the root screen is the loading placeholder.
    static platform::Result<std::unique_ptr<AppRuntime>> launch(
        boost::asio::io_context& io, platform::Clock& clock, Options const& options, RootScreenFactory rootScreen = {});
    ~AppRuntime();
    AppRuntime(AppRuntime const&) = delete;
    AppRuntime& operator=(AppRuntime const&) = delete;

    // Serves the page (see PageServing::start) and tells it whether there is sound.
    platform::Status servePage(PageOptions const& options);
    // The page's address once served.
    std::string pageAddress() const;

    platform::RunLoop& loop() { return *m_loop; }
    platform::SettingsStore& store() { return *m_store; }
    platform::AudioSystem& audio() { return *m_audio; }
    Analytics& analytics() { return *m_analytics; }
    AppDelegate& delegate() { return *m_delegate; }
    ui::Application& application();
    // What the app's screens are made with.
    ScreenContext screenContext();
    // The resource directory found at launch.
    std::filesystem::path const& resources() const { return m_resources; }

private:
    AppRuntime() = default;
    // The output-change guard (with the sound server's events and the device's loss) and the
    // suspend after the sleep timer.
    void startNightGuards();

    std::filesystem::path m_resources;
    std::unique_ptr<platform::RunLoop> m_loop;
    std::unique_ptr<platform::SettingsStore> m_store;
    std::unique_ptr<platform::AudioSystem> m_audio;
    std::unique_ptr<platform::Random> m_random;
    std::unique_ptr<Analytics> m_analytics;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<PageServing> m_page;
    // The night's guards: they use the delegate's engine and the page, and go first.
    std::unique_ptr<OutputChangeGuard> m_outputGuard;
    std::unique_ptr<platform::SoundServerWatch> m_soundServerWatch;
    platform::Subscription m_deviceLossObservation;
    std::unique_ptr<SuspendAfterSleep> m_suspendAfterSleep;
};

}
