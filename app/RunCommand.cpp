// <utility> must come before any Asio header: Boost 1.74's Asio does not compile under g++ 12
// in C++20 mode otherwise.
#include <utility>

#include "app/RunCommand.h"

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>

#include "app/StormOptions.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoopDriver.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel {

namespace {

std::string checkDataDir(std::string const& text)
{
    if (text.empty())
        return "the folder must not be empty";
    std::error_code error;
    auto const status = std::filesystem::status(text, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        return "'" + text + "' is not a folder";
    return {}; // a missing folder is made at the first write
}

}

void registerRunOptions(CLI::App& run, RunOptions& options)
{
    run.add_option("--data-dir", options.dataDir, "Folder for the settings (default: $XDG_CONFIG_HOME/nimbrel)")
        ->check(CLI::Validator(checkDataDir, "DIR"));
    addPageOptions(run, options.page);
    addAppLaunchOptions(run, options.storm);
}

int runRunCommand(RunOptions const& options)
{
    // The main thread: one io_context turning the run loop on the steady clock. Everything the
    // app does happens in its handlers.
    boost::asio::io_context io;
    platform::SteadyClock clock;
    platform::RunLoop loop(clock);
    platform::MainLoopDriver driver(io, loop);

    // 1. The settings store, its writes debounced on the loop. A bad file is moved aside and a
    //    failing folder is retried: neither stops the app.
    std::filesystem::path dataDir;
    if (!options.dataDir.empty())
        dataDir = std::filesystem::absolute(options.dataDir);
    platform::SettingsStore store(platform::defaultSettingsFile(dataDir), &loop);

    // 2. The storm side: the audio system and the application delegate's launch.
    std::string launchError;
    auto runtime = AppRuntime::launch(loop, store, store.file().parent_path(), options.storm, launchError);
    if (!runtime) {
        platform::log("nimbrel: " + launchError);
        return 1;
    }
    // 3. The page: the server on its address, the address printed, the browser opened.
    //    (Objects made here are destroyed before the store, which writes last.)
    //    The page serves the same resource directory the storm side plays from.
    std::string resourcesError;
    PageServing page(io, loop, locateResources(options.storm.resources, resourcesError));
    if (std::string error; !page.start(options.page, error)) {
        platform::log("nimbrel: " + error);
        return 1;
    }
    page.reportAudioOutput(runtime->audio().outputError()); // every page says when there is no sound

    // 4. Run until asked to stop.
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&io](boost::system::error_code const& error, int signal) {
        if (error)
            return;
        platform::log(signal == SIGINT ? "Interrupted; stopping" : "Terminated; stopping");
        io.stop();
    });
    platform::log(
        "Nimbrel " NIMBREL_VERSION " is running; settings in " + store.file().string() + "; stop with Ctrl+C");
    io.run();

    // 5. Pending settings reach the disk before the process ends (a failure is one line).
    return store.close() ? 0 : 1;
}

}
