#include "app/AppRuntime.h"

#include <CLI/CLI.hpp>
#include <cmath>

#include "app/Analytics.h"
#include "app/AppDelegate.h"
#include "app/CommandLineChecks.h"
#include "app/LoadingViewController.h"
#include "app/StormOptions.h"
#include "engine/SoundBank.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

std::string checkAudioOut(std::string const& text)
{
    if (text == "device" || text == "null" || checkAudioFilePath(text).empty())
        return {};
    return "'" + text + "' is not an output: use device, null or a file ending in .wav, .flac or .m4a";
}

platform::AudioOutputChoice outputChoice(std::string const& text)
{
    if (text == "device")
        return platform::AudioOutputChoice::device();
    if (text == "null")
        return platform::AudioOutputChoice::null();
    return platform::AudioOutputChoice::file(text);
}

}

void addAppLaunchOptions(CLI::App& run, AppLaunchOptions& options)
{
    run.add_option("--resources", options.resources, "Directory holding the recordings");
    run.add_option(
           "--audio-out", options.audioOut, "Where the sound goes: device (default), null or a .wav/.flac/.m4a file")
        ->check(CLI::Validator(checkAudioOut, "device|null|FILE"));
    run.add_option("--storm", options.storm, "Start this storm: summer, spring, heavy, rolling, custom or 1-5")
        ->check(CLI::Validator(checkStormKind, "KIND"));
    run.add_option("--sleep", options.sleep, "Sleep timer: stop the storm after this long (90s, 45m, 8h; at most 24h)")
        ->check(CLI::Validator(checkSleepDuration, "DURATION"));
}

platform::Result<std::unique_ptr<AppRuntime>> AppRuntime::launch(
    boost::asio::io_context& io, platform::Clock& clock, Options const& options, RootScreenFactory rootScreen)
{
    NIMBREL_TRY(fs::path const resources, locateResources(options.storm.resources));
    if (auto const missing = SoundBank::missingRecordings(resources); !missing.empty()) {
        std::string list;
        for (auto const& name : missing)
            list += (list.empty() ? "" : ", ") + name;
        platform::log("Missing recordings in " + resources.string() + ": " + list + " (storms play without them)");
    }

    std::unique_ptr<AppRuntime> runtime(new AppRuntime);
    runtime->m_resources = resources;
    auto& loop = *(runtime->m_loop = std::make_unique<platform::RunLoop>(clock));

    // The settings store, its writes debounced on the loop. A bad file is moved aside and a
    // failing folder is retried: neither stops the app.
    if (options.memoryStore)
        runtime->m_store = std::make_unique<platform::SettingsStore>();
    else
        runtime->m_store = std::make_unique<platform::SettingsStore>(
            platform::defaultSettingsFile(options.dataDir.empty() ? fs::path {} : fs::absolute(options.dataDir)),
            &loop);
    auto& store = *runtime->m_store;

    // The storm side: the audio system and the application delegate's launch.
    auto& audio
        = *(runtime->m_audio = std::make_unique<platform::AudioSystem>(loop, outputChoice(options.storm.audioOut)));
    runtime->m_random = platform::makeSystemRandom();
    // Every launch plays textures of its own.
    audio.seedTextures(
        (static_cast<std::uint64_t>(runtime->m_random->arc4random()) << 32) | runtime->m_random->arc4random());
    runtime->m_analytics = std::make_unique<Analytics>(
        options.memoryStore ? fs::path {} : store.file().parent_path() / "crashes", NIMBREL_VERSION);
    runtime->m_delegate = std::make_unique<AppDelegate>(AppDelegate::Environment {
        .loop = loop,
        .store = store,
        .random = *runtime->m_random,
        .makePlayer = [&audio](fs::path const& path) { return SoundBank::playerFor(audio, path); },
        .resourcePath = resources,
        .session = &audio.session(),
        .analytics = runtime->m_analytics.get(),
        .wallClock = options.wallClock,
    });

    // The page side: the UI application with the delegate installed, then the root screen.
    runtime->m_page = std::make_unique<PageServing>(io, loop, resources);
    auto& application = runtime->m_page->application();
    application.setDelegate(runtime->m_delegate.get());
    // Automatic view tracking: every screen that appears is told to the analytics client, which
    // records it only when its view tracking is on (and sends it only with a server configured).
    application.setScreenAppearanceObserver([analytics = runtime->m_analytics.get()](ui::ViewController& screen) {
        analytics->viewAppeared(screen.screenName());
    });
    runtime->m_delegate->application();

    if (!options.storm.storm.empty()) {
        int const kind = *parseStormKind(options.storm.storm);
        // Said whatever the log level: the per-event lines that name storms are verbose only.
        platform::log("Playing the " + std::string(stormName(kind)) + " storm");
        pickStorm(*runtime->m_delegate, store, kind);
    }
    if (!options.storm.sleep.empty())
        armSleepTimer(*runtime->m_delegate, store,
            std::max(1, static_cast<int>(std::lround(*parseDuration(options.storm.sleep)))));

    auto root = rootScreen ? rootScreen() : std::make_shared<LoadingViewController>();
    if (auto const shown = application.setRootViewController(std::move(root)); !shown) {
        // The sound side runs on (a resource folder of recordings only, a damaged layout); the
        // pages show the placeholder and the log says why.
        platform::log("The first screen cannot be shown (" + shown.error() + "); the page shows a placeholder");
        if (auto const placeholder = application.setRootViewController(std::make_shared<LoadingViewController>());
            !placeholder)
            return platform::Failure { "no screen can be shown: " + placeholder.error() };
    }
    // Every page says when there is no sound.
    runtime->m_page->reportAudioOutput(audio.outputError());
    return runtime;
}

AppRuntime::~AppRuntime()
{
    // Members go in reverse order; the application must not point at a destroyed delegate
    // while its screens go away.
    m_page.reset();
    m_delegate.reset();
}

ui::Application& AppRuntime::application()
{
    return m_page->application();
}

platform::Status AppRuntime::servePage(PageOptions const& options)
{
    return m_page->start(options);
}

std::string AppRuntime::pageAddress() const
{
    return m_page->pageAddress();
}

}
