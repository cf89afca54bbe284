#include "app/AppRuntime.h"

#include <CLI/CLI.hpp>
#include <cmath>

#include "app/Analytics.h"
#include "app/AppDelegate.h"
#include "app/StormOptions.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

std::string checkAudioOut(std::string const& text)
{
    if (text == "device" || text == "null")
        return {};
    auto const extension = fs::path(text).extension().string();
    if (extension == ".wav" || extension == ".flac" || extension == ".m4a")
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
    run.add_option("--sleep", options.sleep, "Sleep timer: stop the storm after this long (90s, 45m, 8h)")
        ->check(CLI::Validator(checkDuration, "DURATION"));
}

std::unique_ptr<AppRuntime> AppRuntime::launch(platform::RunLoop& loop, platform::SettingsStore& store,
    fs::path const& dataDirectory, AppLaunchOptions const& options, std::string& error)
{
    fs::path const resources = locateResources(options.resources, error);
    if (resources.empty())
        return nullptr;
    if (auto const missing = missingRecordings(resources); !missing.empty()) {
        std::string list;
        for (auto const& name : missing)
            list += (list.empty() ? "" : ", ") + name;
        platform::log("Missing recordings in " + resources.string() + ": " + list + " (storms play without them)");
    }

    std::unique_ptr<AppRuntime> runtime(new AppRuntime);
    runtime->m_audio = std::make_unique<platform::AudioSystem>(loop, outputChoice(options.audioOut));
    runtime->m_random = platform::makeSystemRandom();
    runtime->m_analytics
        = std::make_unique<Analytics>(dataDirectory.empty() ? fs::path {} : dataDirectory / "crashes", NIMBREL_VERSION);
    auto& audio = *runtime->m_audio;
    runtime->m_delegate = std::make_unique<AppDelegate>(AppDelegate::Environment {
        .loop = loop,
        .store = store,
        .random = *runtime->m_random,
        .makePlayer = [&audio](fs::path const& path) { return platform::AudioPlayer::create(audio, path); },
        .resourcePath = resources,
        .session = &audio.session(),
        .analytics = runtime->m_analytics.get(),
    });
    runtime->m_delegate->application();

    if (!options.storm.empty())
        pickStorm(*runtime->m_delegate, store, *parseStormKind(options.storm));
    if (!options.sleep.empty())
        armSleepTimer(
            *runtime->m_delegate, store, std::max(1, static_cast<int>(std::lround(*parseDuration(options.sleep)))));
    return runtime;
}

AppRuntime::~AppRuntime()
{
    // The delegate's players belong to the audio system: the delegate goes first.
    m_delegate.reset();
    m_audio.reset();
}

}
