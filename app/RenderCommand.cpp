/*
 * Renders a storm to a file by running the app's own delegate on a manual clock, so no real time
 * has to pass. runRenderCommand finds the recordings, puts the chosen volume and selector items
 * into a settings store, and builds the loop, audio system, random source and delegate. It then
 * launches the delegate, picks the storm and arms any sleep timer before the renderer starts. The
 * volume and selector choices reach the delegate through the store, so they are written before it
 * is made.
 */
#include "app/RenderCommand.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/CommandLineChecks.h"
#include "app/StormOptions.h"
#include "engine/SoundBank.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/OfflineRenderer.h"
#include "platform/random/Random.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/SettingsStore.h"
#include "settings/CustomStormSelectors.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

// Item values 1-4 of the custom storm's selectors, by the names the command line takes.
std::map<std::string, int> const approachItems { { "default", 1 }, { "drizzle", 2 }, { "heavy", 3 }, { "random", 4 } };
// These maps serve twice: their keys are the names IsMember accepts, and runRenderCommand looks
// the item number up in them, so a name added here works in both places.
std::map<std::string, int> const cycleItems { { "infinite", 1 }, { "5m", 2 }, { "10m", 3 }, { "15m", 4 } };
std::map<std::string, int> const thunderItems { { "rarely", 1 }, { "some", 2 }, { "heavy", 3 }, { "random", 4 } };
std::map<std::string, int> const moodItems { { "none", 1 }, { "sleep", 2 }, { "relax", 3 }, { "study", 4 } };

std::string checkSeed(std::string const& text)
{
    // At most nineteen digits, because the largest such number, 9999999999999999999, still fits in
    // 64 unsigned bits while some of twenty digits do not. Signs and spaces fail the digit test.
    if (!text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos)
        return {};
    return "'" + text + "' is not a seed: use a whole number from 0";
}

}

CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options)
{
    auto* render = app.add_subcommand("render", "Render a storm to an audio file, faster than real time");
    render->add_option("--storm", options.storm, "summer, spring, heavy, rolling, custom or 1-5")
        ->required()
        ->check(CLI::Validator(checkStormKind, "KIND"));
    render->add_option("--duration", options.duration, "Seconds, or 90s, 10m, 8h")
        ->required()
        ->check(CLI::Validator(checkDuration, "DURATION"));
    render->add_option("-o,--output", options.output, "Output file: .wav, .flac or .m4a")
        ->required()
        ->check(CLI::Validator(checkAudioFilePath, "FILE"));
    render->add_option("--volume", options.volume, "Rain volume in percent (above 0, up to 100; default 90)")
        ->check(CLI::Range(0.001, 100.0));
    render->add_option("--approach", options.approach, "Custom storm type")->check(CLI::IsMember(approachItems));
    render->add_option("--cycle", options.cycle, "Custom storm cycle")->check(CLI::IsMember(cycleItems));
    render->add_option("--thunder", options.thunder, "Custom storm thunder")->check(CLI::IsMember(thunderItems));
    render->add_option("--mood", options.mood, "Custom storm mood pad")->check(CLI::IsMember(moodItems));
    render->add_option("--sleep", options.sleep, "Sleep timer: stop the storm after this long")
        ->check(CLI::Validator(checkDuration, "DURATION"));
    render->add_option("--seed", options.seed, "Seed for every random draw (same seed, same bytes)")
        ->check(CLI::Validator(checkSeed, "N"));
    render->add_option("--data-dir", options.dataDir, "Use the settings kept in DIR (default: a fresh store)");
    render->add_option("--resources", options.resources, "Directory holding the recordings");
    return render;
}

int runRenderCommand(RenderOptions const& options)
{
    auto const located = locateResources(options.resources);
    if (!located) {
        std::fprintf(stderr, "nimbrel render: %s\n", located.error().c_str());
        return 1;
    }
    fs::path const& resources = *located;
    // Absent recordings only earn a warning, while a resource directory that cannot be located has
    // already ended the command.
    if (auto const missing = SoundBank::missingRecordings(resources); !missing.empty()) {
        std::string list;
        for (auto const& name : missing)
            list += (list.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "nimbrel render: missing recordings in %s: %s (the storm plays without them)\n",
            resources.string().c_str(), list.c_str());
    }

    // Storm and duration are required and checked while parsing, so the results are dereferenced
    // untested; code that fills RenderOptions itself must give text that parses. A duration of 10m
    // becomes 600 seconds.
    int const kind = *parseStormKind(options.storm);
    double const seconds = *parseDuration(options.duration);

    // The user's settings only with --data-dir, and then only read: the render's own choices
    // (volume, custom storm, the storm picked) stay in memory, and an app running on the same
    // folder is not written over. Otherwise a fresh store that lives in memory.
    std::unique_ptr<platform::SettingsStore> store = options.dataDir
        ? platform::SettingsStore::readOnlyCopy(platform::defaultSettingsFile(*options.dataDir))
        : std::make_unique<platform::SettingsStore>();
    // Stored as a percentage, 90 and not 0.9. Without the option nothing is written, and whatever
    // the store holds stands.
    if (options.volume)
        settings::write(*store, settings::keys::rainVolume, static_cast<float>(*options.volume));
    auto storeItem
        = [&](settings::CustomSelector selector, std::map<std::string, int> const& items, std::string const& name) {
              // An empty name means the option was not given, and that item keeps its stored
              // value. Otherwise at() finds the name, as IsMember has checked it: --thunder heavy
              // stores 3.
              if (!name.empty())
                  settings::storeCustomSelectorItem(*store, selector, items.at(name));
          };
    storeItem(settings::CustomSelector::StormType, approachItems, options.approach);
    storeItem(settings::CustomSelector::Cycle, cycleItems, options.cycle);
    storeItem(settings::CustomSelector::Thunder, thunderItems, options.thunder);
    storeItem(settings::CustomSelector::Mood, moodItems, options.mood);

    // The loop and the renderer share this clock, so the loop's timers follow rendered time and
    // not the time the render takes.
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    platform::AudioSystem system(loop, platform::AudioOutputChoice::manual());
    auto random = options.seed ? platform::makeSeededRandom(*options.seed) : platform::makeSystemRandom();
    // Texture voices draw from the same seed; without one, each render's textures are new.
    system.seedTextures(
        options.seed ? *options.seed : std::random_device {}() * 0x100000001ull + std::random_device {}());
    // The render's own wall time: its start plus the rendered time, so a render is the same
    // whenever it runs.
    double const wallStart
        = std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());

    // Works on the loop, store, random source and audio system declared above, so it must come
    // after them and is destroyed before them. Its wall clock is wallStart plus the manual clock:
    // when that reads 12.5, the delegate sees a time 12.5 s after wallStart.
    AppDelegate delegate(AppDelegate::Environment {
        .loop = loop,
        .store = *store,
        .random = *random,
        .makePlayer = [&system](fs::path const& path) { return SoundBank::playerFor(system, path); },
        .resourcePath = resources,
        .session = &system.session(),
        .analytics = nullptr,
        .wallClock = [&clock, wallStart] { return wallStart + clock.now(); },
    });
    delegate.application();
    pickStorm(delegate, *store, kind);
    // The timer takes whole seconds, at least 1: 89.6 rounds to 90, while 0.4 would round to 0 and
    // is raised to 1. The length rendered is still that of --duration, even if the timer stops the
    // storm sooner.
    if (!options.sleep.empty())
        armSleepTimer(delegate, *store, std::max(1, static_cast<int>(std::lround(*parseDuration(options.sleep)))));

    platform::OfflineRenderer renderer(system, clock);
    ProgressBar bar;
    auto const status = renderer.renderToFile(seconds, options.output, [&bar](double fraction) { bar(fraction); });
    if (!status) {
        std::fprintf(stderr, "nimbrel render: %s\n", status.error().c_str());
        return 1;
    }
    // The storm still played without what was missing or damaged: said here, exit code 0. How
    // hard the output limiter held the loudest moment down tells whether a mix is too hot.
    double const limiting = system.deepestLimitingDb();
    // Stays empty below 0.05 dB, the point where %.1f begins to show 0.1; a smaller value would be
    // printed as 0.0 dB.
    char limiterNote[96] = "";
    if (limiting >= 0.05)
        std::snprintf(
            limiterNote, sizeof limiterNote, "; the output limiter held its loudest moment %.1f dB down", limiting);
    std::printf("%s: %.3f s rendered%s%s\n", options.output.c_str(), seconds,
        platform::summaryNote(system.recordingProblems()).c_str(), limiterNote);
    return 0;
}

}
