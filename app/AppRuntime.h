#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace nimbrel::platform {
class AudioSystem;
class Random;
class RunLoop;
class SettingsStore;
}

namespace nimbrel {

class Analytics;
class AppDelegate;

// The app's storm side for `nimbrel run`: the audio system on the chosen output, the analytics
// client, and the application delegate, launched as at process start; then, as asked on the
// command line, a storm picked and a sleep timer armed as the screen's controls would.
struct AppLaunchOptions {
    std::optional<std::filesystem::path> resources {};
    std::string audioOut { "device" };
    std::string storm {};
    std::string sleep {};
};

// Adds --resources, --audio-out, --storm and --sleep to `run` (bad values name the option).
void addAppLaunchOptions(CLI::App& run, AppLaunchOptions& options);

class AppRuntime {
public:
    // Launches on the main thread's loop (a SteadyClock loop) and the opened store. Crash
    // reports go under `dataDirectory`. Empty, with `error` set to one clear line, when the
    // resource directory is missing.
    static std::unique_ptr<AppRuntime> launch(platform::RunLoop& loop, platform::SettingsStore& store,
        std::filesystem::path const& dataDirectory, AppLaunchOptions const& options, std::string& error);
    ~AppRuntime();

    AppDelegate& delegate() { return *m_delegate; }
    platform::AudioSystem& audio() { return *m_audio; }
    Analytics& analytics() { return *m_analytics; }

private:
    AppRuntime() = default;
    std::unique_ptr<platform::AudioSystem> m_audio;
    std::unique_ptr<platform::Random> m_random;
    std::unique_ptr<Analytics> m_analytics;
    std::unique_ptr<AppDelegate> m_delegate;
};

}
